#include "app/pole/pole_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TPoleCase {
  const char* Name;
  std::string Payload;
  std::string Line1;
  std::string Line2;
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const TPoleCase& c, std::ostream* os) {
  *os << c.Name;
}

std::string Bytes(std::initializer_list<std::string> parts) {
  std::string s;
  for (auto& p : parts) s += p;
  return s;
}

const std::string ESC = "\x1B", VT = "\x0B", EOT = "\x04", CR = "\r", LF = "\n", TAB = "\t";

class PoleTextTable : public ::testing::TestWithParam<TPoleCase> {};

TEST_P(PoleTextTable, GivesBothLines) {
  const TPoleCase& c = GetParam();
  TPoleTextLines lines = DecodePoleText(c.Payload);
  EXPECT_EQ(lines.Line1, c.Line1);
  EXPECT_EQ(lines.Line2, c.Line2);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PoleTextTable,
    ::testing::Values(
        // ESC @: one line is cut at 24 characters, line 2 keeps the rest uncut.
        TPoleCase{"EscOneLine", ESC + "@HELLO WORLD    TOTAL 12.50", "HELLO WORLD    TOTAL 12.",
                  "50"},
        TPoleCase{"EscLastWithCrLf",
                  Bytes({ESC, "@AAA", ESC, "@LINE1", CR, LF, "LINE2", CR, LF, "LINE3"}), "LINE1",
                  "LINE2"},
        TPoleCase{"EscLongSecondLineNotCut",
                  ESC + "@" + std::string(24, 'A') + std::string(30, 'B'), std::string(24, 'A'),
                  std::string(30, 'B')},
        // VT: the text before the first VT is dropped, control characters removed.
        TPoleCase{"VtTwoFields", VT + "FIRST" + VT + "SECOND", "FIRST", "SECOND"},
        TPoleCase{"VtControlsRemoved", "X" + VT + "A" + TAB + "B", "AB", ""},
        // EOT: behind the last EOT, 4 characters skipped.
        TPoleCase{"EotSkipsFour", EOT + "wxyz" + "ABCDEFGHIJKLMNOPQRSTUVWX" + "123456",
                  "ABCDEFGHIJKLMNOPQRSTUVWX", "123456"},
        TPoleCase{"EotLastOne", "junk" + EOT + "1234OLD" + EOT + "abcdNEW", "NEW", ""},
        // CR CR wins over CR LF.
        TPoleCase{"CrCr", "OLD" + CR + CR + "NEW TEXT" + CR + LF + "X", "NEW TEXTX", ""},
        TPoleCase{"CrLf", "ONE" + CR + LF + "TWO" + CR + LF + "THREE", "ONE", "TWO"},
        TPoleCase{"CrAlone", "ONE" + CR + "TWO", "ONE", "TWO"},
        TPoleCase{"LfAlone", "ONE" + LF + "TWO" + LF + "THREE", "ONE", "TWO"},
        TPoleCase{"LfMissingSecond", std::string("ONLY") + LF, "ONLY", ""},
        // Halves: counted on characters that are not controls, cut on the text as received.
        TPoleCase{"HalvesEven", "KLMNOP", "KLM", "NOP"},
        TPoleCase{"HalvesOdd", "KLMNO", "KL", "MNO"},
        TPoleCase{"HalvesKeepControls", TAB + "AB" + TAB + "CD", "\tA", "B\tCD"},
        TPoleCase{"Empty", "", "", ""},
        // Windows-1250 bytes are decoded: "Příliš" and a 24-character cut counts characters.
        TPoleCase{"Cp1250", ESC + "@P\xF8\xEDli\x9A", "P\xC5\x99\xC3\xADli\xC5\xA1", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PoleText, DisplayTextJoinsWithCrLf) {
  EXPECT_EQ(PoleTextDisplayText(DecodePoleText("KLMNOP")), "KLM\r\nNOP");
  EXPECT_EQ(PoleTextDisplayText(DecodePoleText("")), "\r\n");
}

TEST(PoleText, FieldAndAfterLastRules) {
  using pole_text::AfterLast;
  using pole_text::Field;
  EXPECT_EQ(Field(u"a;b;c", u";", 1), u"a");
  EXPECT_EQ(Field(u"a;b;c", u";", 3), u"c");
  EXPECT_EQ(Field(u"a;b;c", u";", 4), u"");
  EXPECT_EQ(Field(u"a\r\n\r\nb", u"\r\n", 2), u"");
  // Non-overlapping: "aaa" split at "aa" gives "" and "a".
  EXPECT_EQ(Field(u"aaa", u"aa", 2), u"a");
  EXPECT_EQ(AfterLast(u"x--y--z", u"--"), u"z");
  EXPECT_EQ(AfterLast(u"xyz", u"--"), u"xyz");
}

}  // namespace
