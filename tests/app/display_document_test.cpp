/*
 * Tests the path of a secured XML display document into the controller. MakeDisplayDocument builds
 * the bytes, and ProcessReceivedData parses them, checks the access code and updates the band and
 * the items text. The fixture sets a configured code and puts known text in both areas first, so
 * each test can see what a document changed or left alone. The tests cover modes and options, line
 * limits, access codes with service codes, broken or non-UTF-8 input, and how often a refusal is
 * shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display_controller.h"
#include "document/tavro_display_xml.h"
#include "fake_display_view.h"
#include "fake_measurer.h"

namespace {

// Builds prefix0 up to prefix(count-1); a count of 0 or below gives an empty vector.
std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

class DisplayDocumentTest : public ::testing::Test {
 protected:
  DisplayDocumentTest() : measurer(20.0f, 45.0f, 40.0f), ctl(view, measurer, messages) {
    // Known starting text in both areas lets a test see which area a document left untouched.
    ctl.Settings().TD_DataSecurityCode = "123-456";
    ctl.ShowDisplayText("BEFORE\r\nBEFORE");
    ctl.ShowItemsText("OLD ITEMS");
  }
  TDisplayDocumentContent Content(std::string code = "123-456") {
    TDisplayDocumentContent c;
    c.AccessCode = std::move(code);
    c.Mode = tddmMultiLine;
    c.DisplayLines = {"CELKEM", "123.50 Kč"};
    c.ItemLines = {"Rohlík 2x 3.00", "Mléko 1x 24.90"};
    c.ItemLineLen = 40;
    return c;
  }
  // Goes through the same entry as network data, so parsing and the access check both run.
  void Send(const TDisplayDocumentContent& c) { ctl.ProcessReceivedData(MakeDisplayDocument(c)); }

  TFakeDisplayView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  TDisplayController ctl;
};

TEST_F(DisplayDocumentTest, ShowsDisplayAndItemLines) {
  Send(Content());
  EXPECT_EQ(view.DisplayText, "CELKEM\r\n123.50 Kč");
  EXPECT_EQ(view.ItemsText, "Rohlík 2x 3.00\r\nMléko 1x 24.90");
  EXPECT_EQ(ctl.int_charsperl_multi, 40);
  // The line count stays at 15 because the document gives none, while the item width follows the
  // document's 40.
  EXPECT_EQ(ctl.int_linescnt_multi, 15);
}

TEST_F(DisplayDocumentTest, DocumentWithoutXmlDeclarationAndLeadingBlanks) {
  // Leading whitespace and a missing XML declaration must still be read as a document, not as pole
  // text.
  ctl.ProcessReceivedData(" \r\n\t" + MakeDisplayDocument(Content(), false));
  EXPECT_EQ(view.DisplayText, "CELKEM\r\n123.50 Kč");
}

TEST_F(DisplayDocumentTest, LineLengthOfTheDocumentRefitsTheBand) {
  auto c = Content();
  c.DisplayLineLen = 30;
  c.Mode = tddmDefault;
  Send(c);
  // Going from 24 to 30 is a change, so it costs exactly one refit.
  EXPECT_EQ(ctl.int_charsperl_main, 30);
  EXPECT_EQ(view.DisplayFits, 1);
}

TEST_F(DisplayDocumentTest, ShowsTheLastItemLinesOfTheSetting) {
  auto c = Content();
  c.ItemLines = Numbered("L", 40);
  Send(c);
  std::string expected;
  // With the default 15 lines, 40 lines leave L25 to L39: the first 40 - 15 = 25 are dropped.
  for (int i = 25; i < 40; ++i) expected += (i > 25 ? "\r\nL" : "L") + std::to_string(i);
  EXPECT_EQ(view.ItemsText, expected);

  ctl.Settings().MultiLinesCount = 6;
  Send(c);
  // With 6 lines the last six remain, from 40 - 6 = 34 on.
  EXPECT_EQ(view.ItemsText, "L34\r\nL35\r\nL36\r\nL37\r\nL38\r\nL39");
  EXPECT_EQ(ctl.int_linescnt_multi, 6);
}

// Each case gives the configured code, the service code list, the code the document carries, and
// what the band should then show.
struct TCodeCase {
  const char* Name;
  std::string Configured;
  std::string ServiceCodes;
  std::string Carried;
  std::string Expected;  // display text
};

// A case prints as its name, which keeps test listings readable.
[[maybe_unused]] void PrintTo(const TCodeCase& c, std::ostream* os) {
  *os << c.Name;
}

// Runs each TCodeCase on the document fixture.
class DocumentCodeTable : public DisplayDocumentTest,
                          public ::testing::WithParamInterface<TCodeCase> {};

TEST_P(DocumentCodeTable, AccessCheck) {
  const TCodeCase& c = GetParam();
  ctl.Settings().TD_DataSecurityCode = c.Configured;
  ctl.Settings().ServiceCodes = c.ServiceCodes;
  Send(Content(c.Carried));
  EXPECT_EQ(view.DisplayText, c.Expected);
  // Any refusal must leave the items from the fixture in place.
  if (c.Expected != "CELKEM\r\n123.50 Kč") {
    EXPECT_EQ(view.ItemsText, "OLD ITEMS");
  }
}

const std::string kShown = "CELKEM\r\n123.50 Kč";
// The comma-separated service code list used by most rows.
const std::string kDefaultService = "417-263,417-268";

// The rows show the following: only an exact match passes, so blanks around the carried code
// refuse it. Codes on the service list are accepted, and an empty list turns them off. An own list
// replaces the built-in one and has its blanks trimmed. With no code configured, every document
// gets the not-filled message, even one that carries a service code.
INSTANTIATE_TEST_SUITE_P(
    Codes, DocumentCodeTable,
    ::testing::Values(
        TCodeCase{"Configured", "123-456", kDefaultService, "123-456", kShown},
        TCodeCase{"Wrong", "123-456", kDefaultService, "123-457", "Chybný bezp. kód"},
        TCodeCase{"Missing", "123-456", kDefaultService, "", "Chybný bezp. kód"},
        TCodeCase{"WithBlanks", "123-456", kDefaultService, " 123-456 ", "Chybný bezp. kód"},
        TCodeCase{"ServiceCode1", "123-456", kDefaultService, "417-263", kShown},
        TCodeCase{"ServiceCode2", "123-456", kDefaultService, "417-268", kShown},
        TCodeCase{"ServiceCodesOff", "123-456", "", "417-268", "Chybný bezp. kód"},
        TCodeCase{"OwnServiceCode", "123-456", "999-111", "999-111", kShown},
        TCodeCase{"OwnServiceCodeReplacesBuiltIn", "123-456", " 999-111 , 888-222", "417-263",
                  "Chybný bezp. kód"},
        TCodeCase{"OwnServiceCodeListBlanks", "123-456", " 999-111 , 888-222", "888-222", kShown},
        TCodeCase{"NoneConfigured", "", kDefaultService, "417-268",
                  "Není vyplněn \r\nbezp. kód serveru"},
        TCodeCase{"NoneConfiguredNoneCarried", "", kDefaultService, "",
                  "Není vyplněn \r\nbezp. kód serveru"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DisplayDocumentTest, SkipDisplayUpdatesOnlyTheItems) {
  auto c = Content();
  // The band keeps the fixture's text while the items are updated.
  c.Options.Include(tddmSkipDisplay);
  Send(c);
  EXPECT_EQ(view.DisplayText, "BEFORE\r\nBEFORE");
  EXPECT_EQ(view.ItemsText, "Rohlík 2x 3.00\r\nMléko 1x 24.90");
}

TEST_F(DisplayDocumentTest, SkipItemLinesLeavesTheItems) {
  auto c = Content();
  // The band is updated while the items keep the fixture's text.
  c.Options.Include(tddmSkipItemLines);
  Send(c);
  EXPECT_EQ(view.DisplayText, kShown);
  EXPECT_EQ(view.ItemsText, "OLD ITEMS");
}

TEST_F(DisplayDocumentTest, DefaultModeEmptiesTheItems) {
  auto c = Content();
  // Default mode empties the items but leaves the item geometry alone, so the width stays at 48.
  c.Mode = tddmDefault;
  Send(c);
  EXPECT_EQ(view.DisplayText, kShown);
  EXPECT_EQ(view.ItemsText, "");
  EXPECT_EQ(ctl.int_charsperl_multi, 48);  // geometry untouched outside the item modes
}

TEST_F(DisplayDocumentTest, FewerThanTwoDisplayLinesKeepTheBand) {
  auto c = Content();
  // A single band line is not applied, but the item lines still are.
  c.DisplayLines = {"ONLY ONE"};
  Send(c);
  EXPECT_EQ(view.DisplayText, "BEFORE\r\nBEFORE");
  EXPECT_EQ(view.ItemsText, "Rohlík 2x 3.00\r\nMléko 1x 24.90");
}

TEST_F(DisplayDocumentTest, BrokenXmlIsPoleText) {
  // Text that is not a complete document falls back to pole text and is shown as it came, with its
  // CR-LF.
  ctl.ProcessReceivedData("CENA 12.50\r\n<tavrodisplay");
  EXPECT_EQ(view.DisplayText, "CENA 12.50\r\n<tavrodisplay");
  EXPECT_EQ(view.ItemsText, "OLD ITEMS");
}

TEST_F(DisplayDocumentTest, UnreadableDocumentsShowDataError) {
  // Not UTF-8.
  ctl.ProcessReceivedData("<tavrodisplay>\xFF\xFE</tavrodisplay>");
  EXPECT_EQ(view.DisplayText, "DISPLAY_DATA_ERROR");
  // Changes the band so that the next error has to be written again to be seen.
  ctl.ShowDisplayText("X");
  // Well-formed XML that is no secured display document.
  ctl.ProcessReceivedData("<a><![CDATA[<tavrodisplay]]></a>");
  EXPECT_EQ(view.DisplayText, "DISPLAY_DATA_ERROR");
  EXPECT_EQ(view.ItemsText, "OLD ITEMS");
}

// A hostile line length must not make the fitting build and measure a string of that size.
TEST_F(DisplayDocumentTest, HugeLineLengthsAreLimited) {
  // The largest int32, ten million, and one past the limit are all clamped to kMaxCharsPerLine in
  // both areas.
  for (int32_t len : {2147483647, 10000000, kMaxCharsPerLine + 1}) {
    auto c = Content();
    c.Mode = tddmAll;
    c.DisplayLineLen = len;
    c.ItemLineLen = len;
    measurer.Calls = 0;
    Send(c);
    EXPECT_EQ(view.DisplayText, kShown) << len;
    EXPECT_EQ(ctl.int_charsperl_main, kMaxCharsPerLine) << len;
    EXPECT_EQ(ctl.int_charsperl_multi, kMaxCharsPerLine) << len;
    // The text handed to the measurer never exceeds the limit, so fitting never builds a huge
    // string.
    EXPECT_LE(measurer.LastWidthText.size(), static_cast<size_t>(kMaxCharsPerLine)) << len;
  }
  // A length within the limit is taken as it stands.
  auto c = Content();
  c.DisplayLineLen = kMaxCharsPerLine;
  Send(c);
  EXPECT_EQ(ctl.int_charsperl_main, kMaxCharsPerLine);
}

// A line far longer than any screen shows (an HTTPS body may hold megabytes) is cut before
// it reaches the window, at a character boundary.
TEST_F(DisplayDocumentTest, OverlongLinesAreCutForTheScreen) {
  auto c = Content();
  std::string longLine;
  // Builds 3 * kMaxShownLineChars two-byte characters. The cut keeps kMaxShownLineChars
  // characters, which is twice that many bytes, so no UTF-8 sequence is split.
  for (size_t i = 0; i < 3 * kMaxShownLineChars; ++i) longLine += "č";
  c.DisplayLines = {longLine, "B"};
  c.ItemLines = {"short", longLine};
  Send(c);
  const std::string cut = longLine.substr(0, kMaxShownLineChars * 2);  // "č" is two bytes
  EXPECT_EQ(view.DisplayText, cut + "\r\nB");
  EXPECT_EQ(view.ItemsText, "short\r\n" + cut);
  ctl.ShowDisplayText("A\r\nB");  // short texts pass as they are
  EXPECT_EQ(view.DisplayText, "A\r\nB");
}

// Over UDP and TCP the sender is easy to forge: a flood of wrong codes is not refused by
// address, but the band shows the refusal at most once a second.
TEST_F(DisplayDocumentTest, WrongCodeShownAtMostOnceASecond) {
  // This fixture sets no clock, so one is installed here.
  int64_t now = 1000000;
  ctl.SetClock([&now] { return now; });
  Send(Content("111-111"));
  EXPECT_EQ(view.DisplayText, "Chybný bezp. kód");
  ctl.ShowDisplayText("OTHER");
  // 999 ms after the first refusal is still inside the one-second window, so the band keeps OTHER;
  // at 1000 ms the refusal is shown again.
  now += 999;
  Send(Content("111-111"));
  EXPECT_EQ(view.DisplayText, "OTHER");
  now += 1;
  Send(Content("111-111"));
  EXPECT_EQ(view.DisplayText, "Chybný bezp. kód");
  // A correct code is shown at once, whatever came before.
  Send(Content());
  EXPECT_EQ(view.DisplayText, kShown);
}

TEST(AccessCodeAccepted, ComparesWithoutLetterCase) {
  // Matching ignores letter case, whether against the configured code or a service code. An empty
  // code never matches, even against a list of empty entries.
  EXPECT_TRUE(AccessCodeAccepted("abc", "ABC", ""));
  EXPECT_TRUE(AccessCodeAccepted("x-1", "123-456", "X-1"));
  EXPECT_FALSE(AccessCodeAccepted("", "123-456", ",,"));
}

}  // namespace
