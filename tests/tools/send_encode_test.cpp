// What tavro-send encodes must read back with the display's own decoders.
#include <gtest/gtest.h>

#include <sstream>

#include "document/tavro_display_xml.h"
#include "infra/secure/secured_text.h"
#include "send_run.h"

namespace {

// The program name is prepended as argv[0], and RunSendArgs runs in-process with string streams in
// place of stdout and stderr. The argv pointers point into args, which lives until the call
// returns. The exit code is returned, and err is filled only when given.
int RunArgs(std::vector<std::string> args, std::string* out, std::string* err = nullptr) {
  args.insert(args.begin(), "tavro-send");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream o, e;
  int rc = RunSendArgs(static_cast<int>(argv.size()), argv.data(), o, e);
  *out = o.str();
  if (err) *err = e.str();
  return rc;
}

// Two runs with the same input must both succeed and end in a newline, which is stripped before
// decoding. The two outputs must differ, yet each decodes to the same prefixed code.
TEST(SendEncode, TokenDecodesToPrefixAndCode) {
  std::string first, second;
  ASSERT_EQ(RunArgs({"encode", "token", "123-456"}, &first), kSendExitOk);
  ASSERT_EQ(RunArgs({"encode", "token", "123-456"}, &second), kSendExitOk);
  ASSERT_TRUE(first.ends_with("\n"));
  first.pop_back();
  second.pop_back();
  EXPECT_EQ(SecuredTextDecode(first), "lmdpnzfiyruh=123-456");
  // Salted: a new token each time, the same text inside.
  EXPECT_NE(first, second);
  EXPECT_EQ(SecuredTextDecode(second), "lmdpnzfiyruh=123-456");
}

TEST(SendEncode, CodeIsTheSecuredTextOfTheSettingsFile) {
  std::string out;
  ASSERT_EQ(RunArgs({"encode", "code", "417-268"}, &out), kSendExitOk);
  // The trailing newline is removed before the length and the decoding are checked.
  out.pop_back();
  EXPECT_EQ(out.size(), 88u);  // a 64-byte block
  EXPECT_EQ(SecuredTextDecode(out), "417-268");
}

TEST(SendEncode, KeyOptionSwitchesTheSecuredTextKey) {
  std::string out;
  // With --key, the output decodes only with that key; decoding with the default key yields an
  // empty optional.
  ASSERT_EQ(RunArgs({"encode", "token", "--key", "0x12345678", "999-999"}, &out), kSendExitOk);
  out.pop_back();
  EXPECT_EQ(SecuredTextDecode(out, 0x12345678u), "lmdpnzfiyruh=999-999");
  EXPECT_FALSE(SecuredTextDecode(out, kDefaultSecuredTextKey).has_value());
}

// The args are appended after "--code 123-456", and the remaining fields are the values expected
// once the output is read back as a display document.
struct TDocCase {
  const char* name;
  std::vector<std::string> args;
  TTavroDisplayDataMode mode;
  std::vector<std::string> lines;
  int32_t lineLen;
  std::vector<std::string> items;  // expected after the read (only multi and all carry them)
  int32_t itemLen;
  bool skipDisplay;
  bool skipItems;
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const TDocCase& c, std::ostream* os) {
  *os << c.name;
}

class SendEncodeDoc : public ::testing::TestWithParam<TDocCase> {};

// The output is read with the display's own XML reader and compared field by field. The security
// data must decode to the code and the item list must stay empty, while MaxLines is checked only
// in all mode.
TEST_P(SendEncodeDoc, ReadsBackFieldForField) {
  const TDocCase& c = GetParam();
  std::vector<std::string> args{"encode", "doc", "--code", "123-456"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::string out, err;
  ASSERT_EQ(RunArgs(args, &out, &err), kSendExitOk) << err;
  // The XML declaration must be followed directly by the root element, with nothing in between.
  ASSERT_TRUE(out.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><tavrodisplay"));

  TTavroDisplayXml doc;
  ASSERT_TRUE(doc.ReadDocument(out));
  EXPECT_EQ(SecuredTextDecode(doc.TD_SecurityData), "123-456");
  EXPECT_EQ(doc.TavroDisplayDataMode, c.mode);
  EXPECT_EQ(doc.Display_Text, c.lines);
  EXPECT_EQ(doc.Display_Text_LineLen, c.lineLen);
  EXPECT_EQ(doc.Display_ItemLines, c.items);
  EXPECT_EQ(doc.Display_ItemLines_LineLen, c.itemLen);
  EXPECT_EQ(doc.TavroDisplayDataOpts.Has(tddmSkipDisplay), c.skipDisplay);
  EXPECT_EQ(doc.TavroDisplayDataOpts.Has(tddmSkipItemLines), c.skipItems);
  EXPECT_EQ(doc.DspItemList.Count(), 0u);
  if (c.mode == tddmAll) {
    EXPECT_EQ(doc.Display_ItemLines_MaxLines, 15);
  }
}

// Default carries XML-special and non-ASCII characters to test escaping. MultiImplied expects
// multi-line mode with no --mode, and keeps an empty and a space-padded item exactly.
// DataCarriesNoItemLines sets only skip-items, and All sets both skip flags and 15 lines. The last
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    AllModes, SendEncodeDoc,
    ::testing::Values(
        TDocCase{"Default",
                 {"--line", "Čaj & <rohlík>", "--line", "12,50 Kč"},
                 tddmDefault,
                 {"Čaj & <rohlík>", "12,50 Kč"},
                 0,
                 {},
                 0,
                 false,
                 false},
        TDocCase{"MultiImplied",
                 {"--line", "A", "--line", "B", "--len", "20", "--item", "1x Pivo  45,00", "--item",
                  "", "--item", "  spaces  ", "--item-len", "30"},
                 tddmMultiLine,
                 {"A", "B"},
                 20,
                 {"1x Pivo  45,00", "", "  spaces  "},
                 30,
                 false,
                 false},
        TDocCase{"DataCarriesNoItemLines",
                 {"--mode", "data", "--line", "TOTAL", "--line", "99.00", "--skip-items"},
                 tddmDataMode,
                 {"TOTAL", "99.00"},
                 0,
                 {},
                 0,
                 false,
                 true},
        TDocCase{"All",
                 {"--mode", "all", "--item", "i1", "--item", "i2", "--skip-display", "--skip-items",
                  "--max-lines", "15"},
                 tddmAll,
                 {},
                 0,
                 {"i1", "i2"},
                 0,
                 true,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
