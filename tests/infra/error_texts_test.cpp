/*
 * Tests the error-number and error-text layer. Keys such as "E2010.1" or "105" are parsed to
 * numbers and formatted back, numbers are classified as info or error, escapes in table texts are
 * decoded, and table wording is combined with a caller's text. The table tests load a process-wide
 * table through LoadErrorTablesFrom or SetErrorTable, so the fixture empties it after each test.
 * The last test checks the number and text that exceptions carry, and how
 * ExceptionToErrorNumberAndText maps exceptions from outside this layer.
 */
#include "infra/errors/error_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/test_support.h"
#include "infra/errors/rq_exceptions.h"
#include "infra/text/code_page.h"

namespace fs = std::filesystem;

namespace {

// Leaves the process-wide table empty for the next test.
class ErrorTableTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  // Runs after every test body, even after a failed assertion, so overrides loaded by one test
  // never change the ErrorTextFor results of the next.
  void TearDown() override { SetErrorTable({}); }
  // Writes an override file in Windows-1250, as such files are kept on disk.
  std::string WriteOverride(const std::string& name, const std::string& utf8) {
    // The bytes go through Utf8ToCp1250, so loading exercises the code-page decoding. Binary mode
    // keeps each test's own line ends, letting one override use \n and another \r\n.
    std::string path = (fDir / name).string();
    std::ofstream(path, std::ios::binary) << Utf8ToCp1250(utf8);
    return path;
  }
  // fDir is initialised from tmp, and members are built in declaration order, so tmp must stay
  // declared above it.
  testsupport::TTempDir tmp{"tavro_errtab"};
  const std::filesystem::path fDir = tmp.Path();
};

}  // namespace

TEST(ErrorNumberTest, KeysParseToNumbers) {
  // 2 is the default passed in. Keys that are no number at all ("abc", "Ex.1", the empty key)
  // return it. A sub-number that is negative, not numeric or too large (150) gives the same value
  // as the bare main key "e2010".
  struct Case {
    const char* key;
    int32_t nr;
  } cases[] = {
      {"E2010.1", 10201001},
      {"e2010", 10201000},
      {"E2010.150", 10201000},
      {"E2010.-1", 10201000},
      {"E2010.x", 10201000},
      {"E001.5", 10000105},
      {"abc", 2},
      {"105", 105},
      {" 105 ", 105},
      {"105.7", 105},
      {"Ex.1", 2},
      {"", 2},
  };
  // The key is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(ParseErrorNumber(c.key, 2), c.nr) << c.key;
}

TEST(ErrorNumberTest, NumbersAreWrittenAsKeys) {
  // The sub-number is written with two digits, so the key "E2010.1" parsed above comes back as
  // "E2010.01". A plain number prints as its digits.
  EXPECT_EQ(FormatErrorNumber(10201001), "E2010.01");
  EXPECT_EQ(FormatErrorNumber(10000105), "E001.05");
  EXPECT_EQ(FormatErrorNumber(105), "105");
  // The second argument wraps the key in brackets followed by a colon, for use as a message
  // prefix.
  EXPECT_EQ(FormatErrorNumber(105, true), "[105]:");
  EXPECT_EQ(FormatErrorNumber(10201001, true), "[E2010.01]:");
  // With the third argument set, 1 and the negative -3 both format to an empty string. Without it,
  // -3 prints as it is.
  EXPECT_EQ(FormatErrorNumber(1, false, true), "");
  EXPECT_EQ(FormatErrorNumber(-3, false, true), "");
  EXPECT_EQ(FormatErrorNumber(-3), "-3");
}

TEST(ErrorNumberTest, Classification) {
  EXPECT_FALSE(IsInfoNumber(0));
  EXPECT_FALSE(IsErrorNumber(0));
  // 1, 801, 899, 50000 and negative numbers count as info. Each group is also checked against the
  // other predicate, so no number here counts as both.
  for (int32_t n : {1, 801, 899, 50000, -5}) {
    EXPECT_TRUE(IsInfoNumber(n)) << n;
    EXPECT_FALSE(IsErrorNumber(n)) << n;
  }
  for (int32_t n : {2, 105, 900, 40000}) {
    EXPECT_TRUE(IsErrorNumber(n)) << n;
    EXPECT_FALSE(IsInfoNumber(n)) << n;
  }
  // 900 is an error by default, but the second argument turns it into info.
  EXPECT_TRUE(IsInfoNumber(900, true));
  // Holds for 105, but not for the error 40000 or the info 801.
  EXPECT_TRUE(IsErrorFileNumber(105));
  EXPECT_FALSE(IsErrorFileNumber(40000));
  EXPECT_FALSE(IsErrorFileNumber(801));
  // Run-time lists compare E numbers by their main number.
  SetRuntimeInfoNumbers({2010});
  EXPECT_TRUE(IsInfoNumber(10201001));
  // The run-time list is process-wide, so it is emptied right away. With it empty, the same E
  // number is an error again.
  SetRuntimeInfoNumbers({});
  EXPECT_TRUE(IsErrorNumber(10201001));
}

TEST(ErrorTextTest, DecodeTextEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\\r\\nb", "a\r\nb"},
      {"\\T\\e", "\t\x1B"},
      {"\\o\\c\\p\\l\\g", "{}|<>"},
      {"\\#065", "A"},
      {"\\#0x5", " "},
      {"\\101", "A"},
      {"\\012", "\n"},
      {"\\0zz", "zz"},
      {"\\x41", "A"},
      {"\\xZZ", "?"},
      {"\\u010D", "\xC4\x8D"},
      {"\\\\", "\\"},
      {"end\\", "end"},
      {"\\q", "q"},
      {"no escape", "no escape"},
  };
  // Escapes include letter codes, a decimal after '#', octal digits, hex after 'x' and a code
  // point after 'u', which is written as UTF-8. Malformed numbers, a lone trailing backslash and
  // unknown letters give the listed outputs rather than an exception.
  for (const auto& c : cases) EXPECT_EQ(DecodeTextEscapes(c.in), c.out) << c.in;
}

TEST(ErrorTextTest, CombiningExamples) {
  // The trailing spaces are part of the result: 105 here ends in two, 101 below in one, and 801
  // with empty caller text in none. Expectations must copy them exactly.
  EXPECT_EQ(CombineErrorText(105, "Chyba IO u souboru %s", "ST1:Exception abc"),
            "Chyba IO u souboru ST1:Exception abc  ");
  EXPECT_EQ(CombineErrorText(101, "Chyba aplikace", "x"), "Chyba aplikace x ");
  EXPECT_EQ(CombineErrorText(4, "%s", "x"), "x  ");
  EXPECT_EQ(CombineErrorText(801, "Spojení bylo ukončeno", ""), "Spojení bylo ukončeno");
  EXPECT_EQ(CombineErrorText(105, "Chyba IO u souboru %S", ""), "Chyba IO u souboru ");
  // For number 1 the table text is ignored and only the caller's text is returned.
  EXPECT_EQ(CombineErrorText(1, "ignored %s", "x"), "x");
  // Already carries the table wording (any case): not wrapped twice.
  EXPECT_EQ(CombineErrorText(105, "Chyba IO u souboru %s", "CHYBA io U SOUBORU a.txt"),
            "CHYBA io U SOUBORU a.txt");
  // The table wording is also recognised when its placeholder stands at the start.
  EXPECT_EQ(CombineErrorText(7, "%s nenalezen", "soubor NENALEZEN"), "soubor NENALEZEN");
  EXPECT_EQ(CombineErrorText(7, "Same", "Same"), "Same");
  // Record separator splits the caller's text into the first two arguments.
  EXPECT_EQ(CombineErrorText(7, "T %s: %s",
                             "a\x1E"
                             "b"),
            "T a: b  ");
  // A placeholder that cannot be filled leaves the unformatted text.
  EXPECT_EQ(CombineErrorText(7, "Hodnota %d", "x"), "Hodnota %d %s %s");
}

// Indexes, widths and precisions from an override file (found by fuzzing: an index past
// unsigned long threw out of the log, a width of billions asked for that much memory). Past
// 9999 the format fails and the text is left unformatted; up to it they work as before.
TEST(ErrorTextTest, FormatNumbersBeyondTheLimitLeaveTheTextUnformatted) {
  // Rows F and G stay within the limit and show that indexes and widths still work: %0:5s
  // right-aligns x in five columns, giving "G" plus four spaces, x and the two trailing spaces.
  struct Case {
    const char* table;
    const char* want;
  } cases[] = {
      {"A %99999999999999999999999:s", "A %99999999999999999999999:s %s %s"},
      {"B %99999999999999s", "B %99999999999999s %s %s"},
      {"C %-18446744073709551617s", "C %-18446744073709551617s %s %s"},
      {"D %.99999999999999999999s", "D %.99999999999999999999s %s %s"},
      {"E %10000s", "E %10000s %s %s"},
      {"F %1:s|%0:-4s|%.1s", "F |x   |  "},
      {"G %0:5s", "G     x  "},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineErrorText(7, c.table, "x"), c.want) << c.table;
  // 9999 is still allowed: 2 bytes of "W ", the argument padded to 9999 columns, and the two
  // trailing spaces.
  EXPECT_EQ(CombineErrorText(7, "W %9999s", "x").size(), 2u + 9999 + 2);
}

TEST_F(ErrorTableTest, ShippedTablesAndOverrides) {
  // The override files contain a section header, ';' and '//' comment lines, a blank before '=',
  // \r\n line ends and a line without '='. Loading them shows the parser skipping or accepting
  // each of these forms.
  std::string general = WriteOverride("RQerrors.ini", "[ERRORSTRINGS]\n; comment\n105=\n");
  std::string app = WriteOverride("app.errors.ini", "// c\r\n114 =Vlastní text %s\r\nbroken\r\n");
  // A general file that does not exist and no app file leave only the shipped texts, which the
  // following lines check.
  LoadErrorTablesFrom((fDir / "missing.ini").string(), std::string());
  EXPECT_EQ(ErrorTextFor(105, "ST1:Exception abc"), "Chyba IO u souboru ST1:Exception abc  ");
  EXPECT_EQ(ErrorTextFor(801, ""), "Spojení bylo ukončeno");
  EXPECT_EQ(ErrorTextFor(11054, "x"), "Chyba displeje: x  ");
  EXPECT_EQ(ErrorTextFor(4, "x"), "x  ");
  // With empty caller text, number 3 yields the unknown-error wording plus a single space.
  EXPECT_EQ(ErrorTextFor(3, ""), "Neznámá chyba ");

  LoadErrorTablesFrom(general, app);
  // "105=" removes the shipped text: the caller's text alone remains.
  EXPECT_EQ(ErrorTextFor(105, "x"), "x  ");
  EXPECT_EQ(ErrorTextFor(114, "x"), "Vlastní text x  ");
  // 801 is in neither override, so its shipped text survives the reload.
  EXPECT_EQ(ErrorTextFor(801, ""), "Spojení bylo ukončeno");
}

TEST_F(ErrorTableTest, OverrideReplacesShippedText) {
  std::string general = WriteOverride("RQerrors.ini", "105=Vlastní text %s\n");
  LoadErrorTablesFrom(general, std::string());
  EXPECT_EQ(ErrorTextFor(105, "x"), "Vlastní text x  ");
}

TEST_F(ErrorTableTest, LookupFallsBackToSubNumberZero) {
  TErrorTable table;
  // Values are decoded with the text escapes, as the \r\n in E2011.3 shows. The key that is not a
  // number is stored under the default number 2.
  ParseErrorTableText("E2010=Základ %s\nabc=Nečíselný klíč\nE2011.3=Řádek\\r\\ndva", table);
  SetErrorTable(table);
  // E2010.07 has no entry of its own, so the lookup falls back to the E2010 entry with sub-number
  // 0.
  EXPECT_EQ(ErrorTableText(ParseErrorNumber("E2010.07"), "x"), "Základ %s");
  EXPECT_EQ(ErrorTableText(2, "x"), "Nečíselný klíč");
  EXPECT_EQ(ErrorTableText(ParseErrorNumber("E2011.3"), "x"), "Řádek\r\ndva");
  // With no entry at all, the raw text is "%s" when the caller has text, and the unknown-error
  // wording with "%s" when it has none.
  EXPECT_EQ(ErrorTableText(ParseErrorNumber("E2012.1"), "x"), "%s");
  EXPECT_EQ(ErrorTableText(ParseErrorNumber("E2012.1"), ""), "Neznámá chyba %s");
}

TEST_F(ErrorTableTest, ExceptionsCarryNumbersAndTexts) {
  LoadErrorTablesFrom(std::string(), std::string());
  ExceptionRQError e(nullptr, "x", 101);
  // what() already returns the combined table text, which needs the shipped tables loaded above.
  EXPECT_STREQ(e.what(), "Chyba aplikace x ");
  EXPECT_EQ(e.ErrCode, 101);
  EXPECT_EQ(ExceptionClassName(e), "ExceptionRQError");

  ExceptionRQErrorRaw raw(nullptr, "raw", 105);
  // The Raw variant returns the caller's text without table wording.
  EXPECT_STREQ(raw.what(), "raw");

  auto r = ExceptionToErrorNumberAndText(e, "P:");
  EXPECT_EQ(r.ErrNr, 101);
  EXPECT_EQ(r.Text, "Chyba aplikace x ");
  // ExceptionRQAborted maps to 104 and keeps its text unchanged. The prefix is not added to it.
  r = ExceptionToErrorNumberAndText(ExceptionRQAborted(nullptr, "stop"), "P:");
  EXPECT_EQ(r.ErrNr, 104);
  EXPECT_EQ(r.Text, "stop");
  // An exception from outside this layer becomes 101, with the text built from the prefix, the
  // class name and the message. The EDLLResourceError case shows the same form with an empty
  // prefix.
  r = ExceptionToErrorNumberAndText(std::runtime_error("boom"), "P:");
  EXPECT_EQ(r.ErrNr, 101);
  EXPECT_EQ(r.Text, "P:std::runtime_error boom");
  r = ExceptionToErrorNumberAndText(EDLLResourceError("old"), "");
  EXPECT_EQ(r.Text, "EDLLResourceError old");
}
