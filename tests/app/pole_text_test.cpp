#include "app/pole/pole_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pole/shown_text.h"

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

// A line as the screen shows it: cleaned and cut to `chars` characters.
std::string ShownCut(const std::string& line, size_t chars) {
  const std::string clean = CleanShownText(line);
  return clean.substr(0, GraphemePrefixBytes(clean, chars));
}

// Bounded, the rules give the same lines, cleaned and cut as the screen would.
TEST_P(PoleTextTable, BoundedGivesWhatTheScreenShows) {
  const TPoleCase& c = GetParam();
  for (size_t chars : {0, 1, 3, 1000}) {
    TPoleTextLines lines = DecodePoleText(c.Payload, chars);
    EXPECT_EQ(lines.Line1, ShownCut(c.Line1, chars)) << chars;
    EXPECT_EQ(lines.Line2, ShownCut(c.Line2, chars)) << chars;
  }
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

// Long payloads (a request body may hold megabytes): each rule, with lines far past the cut,
// runs of controls the screen drops longer than a conversion block, and Windows-1250 letters
// across the block boundaries. Bounded gives the cut of the full lines.
TEST(PoleText, BoundedLongLinesGiveTheCutOfTheFullLines) {
  const std::string letters = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += (i % 3 == 0) ? '\xF8' : static_cast<char>('A' + i % 26);
    return s;
  }();
  const std::string controls(10000, '\x01');
  const struct {
    const char* name;
    std::string payload;
  } cases[] = {
      {"halves", letters + letters},
      {"CR LF", letters + CR + LF + letters},
      {"ESC @ without a break", ESC + "@" + letters},
      {"VT fields", VT + controls + letters + VT + letters},
      {"EOT", EOT + "abcd" + letters},
      {"controls first, text behind them", "X" + LF + controls + "\x81\xAD" + letters},
      {"only controls", "X" + LF + controls},
  };
  for (const auto& c : cases) {
    const TPoleTextLines full = DecodePoleText(c.payload);
    for (size_t chars : {size_t{5}, size_t{3000}, kMaxShownLineChars}) {
      const TPoleTextLines cut = DecodePoleText(c.payload, chars);
      EXPECT_EQ(cut.Line1, ShownCut(full.Line1, chars)) << c.name << ", " << chars;
      EXPECT_EQ(cut.Line2, ShownCut(full.Line2, chars)) << c.name << ", " << chars;
    }
  }
}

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
