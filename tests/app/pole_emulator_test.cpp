/*
 * Feeds byte streams, such as a customer pole display would receive, into TPoleEmulator and checks
 * the two text lines it leaves for the CD5220, Epson and auto-detecting emulations. Each table
 * case is run fed whole and again split at every byte, so the emulator must hold a partial command
 * across Feed calls and finish it on the next one. The time passed to Feed and Tick drives the
 * animations: scrolling, blinking and the self-test. Tick reports whether the screen moved on.
 * Other tests cover code tables, detection of the command set, brightness, bounds under random
 * input, and parsing of emulation names.
 */
#include "app/pole/pole_emulator.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::string_literals;

// One sequence fed in a single call, with the two lines it should leave.
struct TSeqCase {
  const char* name;
  TPoleEmulation emulation;
  std::string bytes;
  std::string line1;
  std::string line2;
};

// Padding for expected lines, for example Cols(19) + "X" puts X in column 20.
std::string Cols(int n, char c = ' ') {
  return std::string(static_cast<size_t>(n), c);
}
// Twenty distinct letters, one full line in these cases, so a wrap or a scroll shows which letters
// moved.
const std::string k20 = "ABCDEFGHIJKLMNOPQRST";

// Command sequences and the two lines they leave.
const TSeqCase kCases[] = {
    {"PlainText", pemAuto, "HELLO", "HELLO", ""},
    {"FortyCharactersFillBothLines", pemAuto, k20 + "UVWXYZ", k20, "UVWXYZ"},
    {"FullLineThenCrLf", pemAuto, k20 + "\r\nTOTAL", k20, "TOTAL"},
    {"OverwriteWrapsFromTheLowerLineToHome", pemAuto, "\x0C" + k20 + k20 + "xy",
     "xy" + k20.substr(2), k20},
    {"LfOnTheLowerLineGoesUpInOverwriteMode", pemAuto, "\nA\nB", "~B" + std::string(), "A"},
    {"VerticalScrollByLf", pemCd5220, "\x1B\x12LINE1\r\nLINE2\r\nLINE3", "LINE2", "LINE3"},
    {"VerticalScrollEpson", pemEpson, "\x1F\x02LINE1\r\nLINE2\r\nLINE3", "LINE2", "LINE3"},
    {"VerticalScrollByText", pemAuto, "\x1F\x02" + k20 + k20 + "X", k20, "X"},
    {"HorizontalScrollKeepsTheLastTwenty", pemCd5220, "\x1B\x13" + k20 + "0123456789",
     "KLMNOPQRST0123456789", ""},
    {"BackToOverwrite", pemCd5220, "\x1B\x12\x1B\x11" + k20 + k20 + "Z", "Z" + k20.substr(1), k20},
    {"ClrClearsAll", pemAuto,
     "ABC\nDEF\x0C"
     "X",
     "X", ""},
    {"CanClearsTheCursorLine", pemAuto, "ABC\nDEF\x18X", "ABC", "X"},
    {"BackspaceAndTab", pemAuto, "AB\bC\tD", "AC D", ""},
    {"BackspaceAfterAFullLine", pemAuto, k20 + "\bX", k20.substr(0, 19) + "X", ""},
    {"HomeByHom", pemAuto, "ABC\x0BX", "XBC", ""},
    {"CursorLeftFromTheLowerLineStart", pemAuto, "\n\bX", Cols(19) + "X", ""},
    {"StringToUpperAndLowerLine", pemCd5220, "\x1BQAHELLO\r\x1BQBWORLD\r", "HELLO", "WORLD"},
    {"StringLongerThanTheLine", pemCd5220, "\x1BQA" + k20 + "MORE\r", k20, ""},
    {"StringModeIgnoresTextUntilClr", pemCd5220, "\x1BQAPRICE\rJUNK\b\n", "PRICE", ""},
    {"ClrEndsStringMode", pemCd5220, "\x1BQAPRICE\r\x0CNEW", "NEW", ""},
    {"CanEndsStringMode", pemCd5220, "\x1BQAUP\r\x1BQBDOWN\r\x18X", "X", "DOWN"},
    {"StringCutShortByAControlCode", pemCd5220, "\x1BQAHEL\x1BQBLO\r", "HEL", "LO"},
    {"EscLAddressing", pemCd5220, "\x1Bl\x05\x02X\x1Bl\x01\x01Y", "Y", "    X"},
    {"EscLOutOfRangeIsIgnored", pemCd5220,
     "AB\x1Bl\x00\x03"
     "C\x1Bl\x15\x01"
     "D"s,
     "ABCD", ""},
    {"UsDollarAddressing", pemEpson, "\x1F$\x03\x01Y\x1F$\x14\x02Z", "  Y", Cols(19) + "Z"},
    {"EscBracketMoves", pemCd5220, "\x1B[BA\x1B[AB\x1B[CC\x1B[DD\x1B[RE\x1B[LF\x1B[KG\x1B[HH",
     "HB D" + Cols(15) + "E", "G"},
    {"UsMoves", pemEpson,
     "\x1F\rX\x1F"
     "BY\x1F\nZ",
     "~Z" + Cols(17) + "X", "Y"},
    {"EscAtInitialises", pemAuto, "JUNK\x1B\x12\x1B@OK", "OK", ""},
    {"PrinterDataIsNotShown", pemAuto,
     "AB\x1B=\x01PRINTER\x1B@\x0C\x1B=\x02"
     "C",
     "ABC", ""},
    {"PrinterSelectAsDigits", pemAuto, "AB\x1B=1PRINTER\x1B=3C\x1B=2D", "ABCD", ""},
    {"UnknownEscapeIsDropped", pemAuto,
     "\x1BzA\x1F\x7F"
     "B",
     "AB", ""},
    {"StrayControlCodesAndDelShowNothing", pemAuto,
     "\x00\x01\x02\x03\x07\x7F"
     "A\x1A\x1C\x1D"
     "B"s,
     "AB", ""},
    {"EpsonCommandInCd5220ModeIsReadWhole", pemCd5220, "\x1F$\x05\x01X\x1FX\x02Y", "XY", ""},
    {"Cd5220StringInEpsonModeIsReadWhole", pemEpson, "\x1BQAHELLO\rOK\x1Bl\x05\x01!",
     "OK!" + std::string(), ""},
    {"AutoDecidesForEpsonOnUsDollar", pemAuto,
     "\x1F$\x02\x01"
     "A\x1BQBHIDDEN\rB",
     " AB", ""},
    {"AutoDecidesForCd5220OnEscQ", pemAuto, "\x1BQBSHOWN\r\x0C\x1F$\x05\x01X", "X", ""},
    {"DownloadCharactersAreNotShown", pemAuto,
     "\x1B&\x01\x41\x42\x05"
     "abcde\x05"
     "fghijOK",
     "OK", ""},
    {"BrokenDownloadEndsEarly", pemAuto, "\x1B&\x02\x41\x42OK", "OK", ""},
    {"SettingsCommandsShowNothing", pemCd5220,
     "\x1B_\x01\x1B"
     "f\x01\x1B"
     "c\x00\x1B*\x02OK"s,
     "OK", ""},
    {"EpsonSettingsShowNothing", pemEpson,
     "\x1F"
     "C\x01\x1Fr\x01\x1F.,\x1F#\x01\x05\x1F:\x1F^\x01\x02\x1FT\x0C\x1E\x1FUOK",
     "OK", ""},
    {"Cp1250Characters", pemAuto, "\xC8\xE1p", "Čáp", ""},
    {"CodeTableSwitch", pemEpson, "\xC8\x1Bt\x12\xAC\x1Bt\x00\x9B"s, "ČČ¢", ""},
};

class PoleSequences : public ::testing::TestWithParam<TSeqCase> {};

std::string Fix(const std::string& s) {
  // "~" stands for a blank the table cannot show at the start of a line.
  std::string out = s;
  // Every '~' is replaced, not only a leading one. The table uses it only at the start of a line.
  for (char& c : out)
    if (c == '~') c = ' ';
  return out;
}

TEST_P(PoleSequences, LeaveTheirLines) {
  const TSeqCase& c = GetParam();
  TPoleEmulator e(c.emulation);
  e.Feed(c.bytes, 1000);
  EXPECT_EQ(e.Screen().Line1, Fix(c.line1));
  EXPECT_EQ(e.Screen().Line2, Fix(c.line2));
}

// A sequence of n bytes is tried at n - 1 cut points, each with two non-empty halves. The whole
// TPoleScreen is compared, so brightness and lit state must match too.
TEST_P(PoleSequences, SplitAnywhereGivesTheSameLines) {
  const TSeqCase& c = GetParam();
  TPoleEmulator whole(c.emulation);
  whole.Feed(c.bytes, 1000);
  for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
    TPoleEmulator e(c.emulation);
    e.Feed(std::string_view(c.bytes).substr(0, cut), 1000);
    e.Feed(std::string_view(c.bytes).substr(cut), 1000);
    ASSERT_EQ(e.Screen(), whole.Screen()) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PoleSequences, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second constructor argument picks the starting code table. Initialising also clears the
// screen, so only the character sent after it remains.
TEST(PoleEmulator, CodeTableFromTheSettings) {
  TPoleEmulator e(pemAuto, sbcpCp852);
  e.Feed("\xAC\xA0p", 0);
  EXPECT_EQ(e.Screen().Line1, "Čáp");
  e.Feed("\x1Bt\x00\x1B@\xAC"s, 0);  // ESC @ brings the configured table back
  EXPECT_EQ(e.Screen().Line1, "Č");
}

// ActiveSet stays pemAuto while only commands shared by both sets have been seen. The first
// command that only one set has fixes the choice.
TEST(PoleEmulator, AutoDetectionIsReported) {
  TPoleEmulator e(pemAuto);
  e.Feed("\x1B@\x0CHELLO\x1F\x01", 0);  // commands both sets have
  EXPECT_EQ(e.ActiveSet(), pemAuto);
  e.Feed("\x1F$\x01\x01", 0);
  EXPECT_EQ(e.ActiveSet(), pemEpson);
  TPoleEmulator c(pemAuto);
  c.Feed("\x1B[H", 0);
  EXPECT_EQ(c.ActiveSet(), pemCd5220);
}

// Each fragment is an unfinished command. It is held back, so the earlier "OLD" stays and nothing
// partial reaches the lines.
TEST(PoleEmulator, TruncatedCommandsWaitAndShowNothing) {
  for (std::string part :
       {"\x1Bl\x05", "\x1F$", "\x1BQAHEL", "\x1B", "\x1F", "\x1B&\x01\x41\x42", "\x1B="}) {
    TPoleEmulator e(pemAuto);
    e.Feed("OLD", 0);
    e.Feed(part, 0);
    EXPECT_EQ(e.Screen().Line1, "OLD") << part;
    EXPECT_EQ(e.Screen().Line2, "") << part;
  }
}

// The text enters from the right one column per kPoleMarqueeStepMs. After 19 steps its first
// letter reaches column 1, and one step later that letter has left.
TEST(PoleEmulator, ContinuousScrollOfTheUpperLine) {
  TPoleEmulator e(pemCd5220);
  e.Feed("\x1BQBLOWER\r\x1BQDWELCOME\r", 0);
  EXPECT_TRUE(e.Animating());
  EXPECT_EQ(e.Screen().Line1, Cols(19) + "W");
  EXPECT_EQ(e.Screen().Line2, "LOWER");
  EXPECT_FALSE(e.Tick(kPoleMarqueeStepMs - 1));
  EXPECT_TRUE(e.Tick(kPoleMarqueeStepMs));
  EXPECT_EQ(e.Screen().Line1, Cols(18) + "WE");
  EXPECT_TRUE(e.Tick(19 * kPoleMarqueeStepMs));
  EXPECT_EQ(e.Screen().Line1, "WELCOME");
  e.Tick(20 * kPoleMarqueeStepMs);
  EXPECT_EQ(e.Screen().Line1, "ELCOME");
  // After the text has left, it comes in again from the right.
  e.Tick(27 * kPoleMarqueeStepMs);
  EXPECT_EQ(e.Screen().Line1, Cols(19) + "W");
  // The next command stops it and starts from a clear upper line.
  e.Feed("\x1BQAX\r", 30 * kPoleMarqueeStepMs);
  EXPECT_FALSE(e.Animating());
  EXPECT_EQ(e.Screen().Line1, "X");
  EXPECT_EQ(e.Screen().Line2, "LOWER");
}

// Starts the same blink command as Blinking, plus a scroll, then ticks with an earlier time. The
// scroll stays at its first frame and the display stays lit.
TEST(PoleEmulator, ClockSetBackDuringAnimations) {
  TPoleEmulator e(pemCd5220);
  e.Feed(
      "\x1F"
      "E\x02\x1BQDABC\r",
      100'000);
  e.Tick(50'000);
  EXPECT_EQ(e.Screen().Line1, Cols(19) + "A");
  EXPECT_TRUE(e.Screen().Lit);
}

// After 59 steps all 40 kept characters have passed, so the rest of the 60 was never shown.
TEST(PoleEmulator, LongScrollTextIsCut) {
  TPoleEmulator e(pemCd5220);
  e.Feed("\x1BQD" + std::string(60, 'x') + "\r", 0);
  e.Tick(39 * kPoleMarqueeStepMs);  // all 40 characters have entered
  EXPECT_EQ(e.Screen().Line1, Cols(20, 'x'));
  e.Tick(59 * kPoleMarqueeStepMs);
  EXPECT_EQ(e.Screen().Line1, "");
}

// A period of 500 ms lit and 500 ms dark. The off and steady values both end the animation,
// leaving the display dark or lit.
TEST(PoleEmulator, Blinking) {
  TPoleEmulator e(pemEpson);
  e.Feed(
      "SALE\x1F"
      "E\x0A",
      0);  // 10 x 50 ms on, 10 x 50 ms off
  EXPECT_TRUE(e.Animating());
  EXPECT_TRUE(e.Screen().Lit);
  EXPECT_TRUE(e.Tick(500));
  EXPECT_FALSE(e.Screen().Lit);
  EXPECT_EQ(e.Screen().Line1, "SALE");
  EXPECT_TRUE(e.Tick(1000));
  EXPECT_TRUE(e.Screen().Lit);
  e.Feed(
      "\x1F"
      "E\xFF",
      1100);  // switched off
  EXPECT_FALSE(e.Screen().Lit);
  EXPECT_FALSE(e.Animating());
  e.Feed(
      "\x1F"
      "E\x00"s,
      1200);
  EXPECT_TRUE(e.Screen().Lit);
  EXPECT_FALSE(e.Animating());
}

// The level stays within 1 to 4. An out-of-range value gives 4, a digit character is accepted, and
// initialising resets to 4.
TEST(PoleEmulator, Brightness) {
  struct {
    TPoleEmulation emulation;
    std::string bytes;
    int level;
  } cases[] = {
      {pemCd5220, "\x1B*\x02", 2}, {pemCd5220, "\x1B*1", 1},        {pemEpson, "\x1FX\x03", 3},
      {pemCd5220, "\x1B*\x09", 4}, {pemEpson, "\x1FX\x01\x1B@", 4},
  };
  for (const auto& c : cases) {
    TPoleEmulator e(c.emulation);
    e.Feed(c.bytes, 0);
    EXPECT_EQ(e.Screen().Brightness, c.level) << c.bytes;
  }
}

// The pattern shifts one character every kPoleSelfTestStepMs. After kPoleSelfTestMs the screen
// returns to a default TPoleScreen, and text fed after that shows normally.
TEST(PoleEmulator, SelfTestShowsAPatternAndClears) {
  TPoleEmulator e(pemEpson);
  e.Feed("OLD\x1F@", 0);
  EXPECT_EQ(e.Screen().Line1, "!\"#$%&'()*+,-./01234");
  EXPECT_TRUE(e.Tick(kPoleSelfTestStepMs));
  EXPECT_EQ(e.Screen().Line1.substr(0, 3), "\"#$");
  EXPECT_TRUE(e.Tick(kPoleSelfTestMs));
  EXPECT_EQ(e.Screen(), TPoleScreen{});
  EXPECT_FALSE(e.Animating());
  e.Feed("NEW", kPoleSelfTestMs);
  EXPECT_EQ(e.Screen().Line1, "NEW");
}

// The fixed seed makes any failure reproducible. round % 4 cycles through the first four emulation
// values. Each line may hold up to three bytes per column.
TEST(PoleEmulator, GarbageNeverHangsNorOverflowsTheLines) {
  std::mt19937 rng(18);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 50; ++round) {
    TPoleEmulator e(static_cast<TPoleEmulation>(round % 4));
    int64_t t = 0;
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string bytes;
      for (int i = 0; i < 97; ++i) bytes += static_cast<char>(byte(rng));
      e.Feed(bytes, t += 37);
      e.Tick(t += 50);
      TPoleScreen s = e.Screen();
      EXPECT_LE(s.Line1.size(), 3u * kPoleColumns);
      EXPECT_LE(s.Line2.size(), 3u * kPoleColumns);
      EXPECT_GE(s.Brightness, 1);
      EXPECT_LE(s.Brightness, 4);
    }
    // A clean start always comes back: end any text, select the display, initialise.
    e.Feed(std::string(1600, '\r') + "\x1B=\x02\x1B@OK", t);
    EXPECT_EQ(e.Screen().Line1, "OK") << round;
  }
}

// Names are matched without regard to case, and an unknown name gives nullopt rather than a
// default.
TEST(PoleEmulator, Names) {
  EXPECT_EQ(PoleEmulationFromName("CD5220"), pemCd5220);
  EXPECT_EQ(PoleEmulationFromName("epson"), pemEpson);
  EXPECT_EQ(PoleEmulationFromName("Auto"), pemAuto);
  EXPECT_EQ(PoleEmulationFromName("none"), pemNone);
  EXPECT_EQ(PoleEmulationFromName("esc/pos"), std::nullopt);
}

}  // namespace
