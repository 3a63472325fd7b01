/*
 * Tests for the display document. TTavroDisplayXml writes an inner tavrodisplay document (mode,
 * options, security check, display lines, and item lines or items plus receipt) and wraps it in a
 * secured element; ReadDocument unwraps it and fills the fields again. Round trips go through
 * MakeDisplayDocument and WriteDocument, and hand-written inner texts go through Wrap. The tests
 * check how modes, options, lengths and indexed line lists are read leniently, and what is refused
 * or cleared.
 */
#include "document/tavro_display_xml.h"

#include <gtest/gtest.h>

#include "document/secured_element.h"
#include "infra/secure/secured_text.h"

namespace {

// Wraps an inner document the way a sender does, so hand-written inner texts can be read.
std::string Wrap(const std::string& inner) {
  // A failed encode marks the test as failed but still returns the envelope text, so the caller
  // goes on.
  TSecuredElementCoder coder;
  std::string element;
  EXPECT_TRUE(coder.Encode(inner, "tavrodisplay", element));
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><tavrodisplay type=\"base\">" + element +
         "</tavrodisplay>";
}

// Reads in its constructor and keeps the result, so each case needs one line.
struct ReadBack {
  TTavroDisplayXml doc;
  bool ok = false;
  explicit ReadBack(const std::string& text) { ok = doc.ReadDocument(text); }
};

// Covers every mode from tddmDefault to tddmAll with all four option bit patterns, with and
// without a header. Display lines with entities, CRLF, blanks and empty entries must survive
// unchanged. Item lines and their lengths survive only in multi and all modes; in the others they
// read back as empty, 0 and -1.
TEST(TavroDisplayXml, RoundTripsAllModesAndOptions) {
  const std::vector<std::string> display = {"A & B < C", "Čaj", "", "x\r\ny", "  blanks  "};
  const std::vector<std::string> items = {"", "1 x Rohlík   2.50", "A & B < C", "", "last"};
  for (uint8_t m = tddmDefault; m <= tddmAll; ++m) {
    for (uint32_t bits = 0; bits < 4; ++bits) {
      TDisplayDocumentContent c;
      c.AccessCode = "123-456";
      c.Mode = static_cast<TTavroDisplayDataMode>(m);
      c.Options = TTavroDisplayDataOpts::FromBits(bits);
      c.DisplayLines = display;
      c.DisplayLineLen = 24;
      c.ItemLines = items;
      c.ItemLineLen = 40;
      c.ItemLinesMaxLines = 15;
      for (bool header : {true, false}) {
        ReadBack r(MakeDisplayDocument(c, header));
        ASSERT_TRUE(r.ok);
        const auto& d = r.doc;
        // Mode times ten plus bits, so that 23 marks mode 2 with bits 3.
        SCOPED_TRACE(int(m) * 10 + int(bits));
        EXPECT_EQ(d.TavroDisplayDataMode, c.Mode);
        EXPECT_EQ(d.TavroDisplayDataOpts, c.Options);
        EXPECT_EQ(SecuredTextDecode(d.TD_SecurityData).value_or(""), "123-456");
        EXPECT_EQ(d.Display_Text, display);
        EXPECT_EQ(d.Display_Text_LineLen, 24);
        const bool lines = m == tddmMultiLine || m == tddmAll;
        EXPECT_EQ(d.Display_ItemLines, lines ? items : std::vector<std::string>{});
        EXPECT_EQ(d.Display_ItemLines_LineLen, lines ? 40 : 0);
        EXPECT_EQ(d.Display_ItemLines_MaxLines, lines ? 15 : -1);
      }
    }
  }
}

// The default inner document holds only ver and an empty sec. Once filled, options are written as
// a comma list, and & and < as decimal references. An empty display line becomes a self-closing
// line.
TEST(TavroDisplayXml, WriterShapeOfInnerDocument) {
  TTavroDisplayXml doc;
  EXPECT_EQ(doc.InnerXml(), "<tavrodisplay ver=\"1\"><sec/></tavrodisplay>");
  doc.TD_SecurityData = "S";
  doc.TavroDisplayDataOpts = {tddmSkipDisplay, tddmSkipItemLines};
  doc.Display_Text = {"A & B < C", "Čaj", ""};
  doc.TavroDisplayDataMode = tddmMultiLine;
  EXPECT_EQ(doc.InnerXml(),
            "<tavrodisplay ver=\"1\" mode=\"multi\"><sec><chk>S</chk></sec><settings><options>"
            "skip_display,skip_itemlines</options></settings><display><line index=\"0\">A &#38; B "
            "&#60; C</line><line index=\"1\">&#268;aj</line><line index=\"2\"/></display>"
            "</tavrodisplay>");
  // In data mode item lines are not written; an empty items list and the receipt are written
  // instead.
  doc.TavroDisplayDataMode = tddmDataMode;
  doc.Display_ItemLines = {"ignored in data mode"};
  EXPECT_EQ(doc.InnerXml().find("<lines"), std::string::npos);
  EXPECT_NE(doc.InnerXml().find("<items type=\"display\"/><bonoutxml dataset=\"false\">"),
            std::string::npos);
}

// Mode names ignore case, and an unknown mode reads as tddmDefault, which drops both lines and
// items. Option names ignore case but not blanks: " skip_display ," yields only skip_itemlines and
// ", skip_itemlines" only skip_display.
TEST(TavroDisplayXml, ReadsModesOptionsAndLengthsLeniently) {
  struct Case {
    const char* inner;
    TTavroDisplayDataMode mode;
    TTavroDisplayDataOpts opts;
    size_t itemLines;
  } cases[] = {
      {"<tavrodisplay mode=\"ALL\"><lines><line index=\"0\">a</line></lines></tavrodisplay>",
       tddmAll,
       {},
       1},
      {"<tavrodisplay MODE=\"Multi\"><lines><line index=\"0\">a</line></lines></tavrodisplay>",
       tddmMultiLine,
       {},
       1},
      {"<tavrodisplay mode=\"x\"><lines><line index=\"0\">a</line></lines>"
       "<items type=\"display\"><item><id>1</id></item></items></tavrodisplay>",
       tddmDefault,
       {},
       0},
      {"<tavrodisplay><settings><options>SKIP_DISPLAY</options></settings></tavrodisplay>",
       tddmDefault,
       {tddmSkipDisplay},
       0},
      {"<tavrodisplay><settings><options> skip_display ,skip_itemlines</options></settings>"
       "</tavrodisplay>",
       tddmDefault,
       {tddmSkipItemLines},
       0},
      {"<tavrodisplay><settings><options>skip_display, skip_itemlines</options></settings>"
       "</tavrodisplay>",
       tddmDefault,
       {tddmSkipDisplay},
       0},
  };
  for (const auto& c : cases) {
    ReadBack r(Wrap(c.inner));
    ASSERT_TRUE(r.ok) << c.inner;
    EXPECT_EQ(r.doc.TavroDisplayDataMode, c.mode) << c.inner;
    EXPECT_EQ(r.doc.TavroDisplayDataOpts, c.opts) << c.inner;
    EXPECT_EQ(r.doc.Display_ItemLines.size(), c.itemLines) << c.inner;
    EXPECT_EQ(r.doc.DspItemList.Count(), 0u) << c.inner;
  }
  // A length with trailing letters ("12abc") reads as 0, not 12, and maxlin -1 reads back as 0.
  ReadBack r(
      Wrap("<tavrodisplay mode=\"multi\"><display len=\"12abc\"/>"
           "<lines len=\"0\" maxlin=\"-1\"><line index=\"0\">a</line></lines></tavrodisplay>"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.doc.Display_Text_LineLen, 0);
  EXPECT_EQ(r.doc.Display_ItemLines_LineLen, 0);
  EXPECT_EQ(r.doc.Display_ItemLines_MaxLines, 0);
}

// A later line with the same index wins, and a line holding an element becomes empty, which
// overwrites "zero" at index 0. Lines with no index, a negative or non-numeric index, or the huge
// index are skipped, as are other element names. CDATA and blanks are kept as they are.
TEST(TavroDisplayXml, LineListRule) {
  ReadBack r(
      Wrap("<tavrodisplay><display><line index=\"2\">two</line><line index=\"0\">zero</line>"
           "<LINE index=\"1\">one</LINE><line index=\"1\">one again</line><line>no index</line>"
           "<line index=\"-1\">neg</line><line index=\"x\">bad</line><other index=\"3\">o</other>"
           "<line index=\"2000000000\">huge</line><line index=\"0\"><b>elem</b></line>"
           "<line index=\"3\"><![CDATA[c\nd]]></line><line index=\"4\">  keep  </line>"
           "</display></tavrodisplay>"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.doc.Display_Text,
            (std::vector<std::string>{"", "one again", "two", "c\nd", "  keep  "}));
  ReadBack gap(
      Wrap("<tavrodisplay><display><line index=\"2\">b</line><line index=\"0\">a</line>"
           "</display></tavrodisplay>"));
  // Missing indices are filled with empty lines: index 0 and 2 give three lines.
  EXPECT_EQ(gap.doc.Display_Text, (std::vector<std::string>{"a", "", "b"}));
}

// Empty text and an inner document without the secured wrapper return false and clear stale
// fields. Broken XML, whether outer or inside the wrapper, throws. A secured document with another
// inner root reads as success but still leaves the object cleared.
TEST(TavroDisplayXml, RefusesWhatIsNotASecuredDocument) {
  TTavroDisplayXml doc;
  doc.Display_Text = {"stale"};
  EXPECT_FALSE(doc.ReadDocument(""));
  EXPECT_TRUE(doc.Display_Text.empty());
  doc.Display_Text = {"stale"};
  EXPECT_FALSE(
      doc.ReadDocument("<tavrodisplay ver=\"1\"><sec/><display><line "
                       "index=\"0\">x</line></display></tavrodisplay>"));
  EXPECT_TRUE(doc.Display_Text.empty());
  EXPECT_THROW(doc.ReadDocument("<tavrodisplay type=\"base\"><data"), EXmlParseException);
  // A secured inner document that is malformed raises as well.
  EXPECT_THROW(doc.ReadDocument(Wrap("<tavrodisplay><display>")), EXmlParseException);
  // Another inner root: read succeeds but leaves the object cleared.
  doc.Display_Text = {"stale"};
  EXPECT_TRUE(
      doc.ReadDocument(Wrap("<other><display><line index=\"0\">x</line></display></other>")));
  EXPECT_TRUE(doc.Display_Text.empty());
}

// In tddmAll the items, the receipt and the item lines travel together. An amount that was never
// set reads back as not valid.
TEST(TavroDisplayXml, ItemsAndReceiptTravelInDataModes) {
  TTavroDisplayXml doc;
  doc.TavroDisplayDataMode = tddmAll;
  auto item = std::make_unique<TTDCDspItem>();
  item->ItemID().SetValue("42");
  item->ItemName().SetValue("Čaj & med");
  item->ItemCount().SetValue(2);
  item->ItemPrice().SetValue(12.5);
  item->AccItemType = itPLU;
  doc.DspItemList.Add(std::move(item));
  doc.DspBonOut.fPayDataSet = true;
  doc.DspBonOut.fPaySuma = 25;
  doc.DspBonOut.outprice[1] = 25;
  doc.DspBonOut.TaxValues = {0, 21};
  doc.Display_ItemLines = {"line"};
  const std::string text = doc.WriteDocument();

  TTavroDisplayXml back;
  ASSERT_TRUE(back.ReadDocument(text));
  ASSERT_EQ(back.DspItemList.Count(), 1u);
  const TTDCDspItem& it = back.DspItemList[0];
  EXPECT_EQ(it.ItemID().Value(), "42");
  EXPECT_EQ(it.ItemName().Value(), "Čaj & med");
  EXPECT_EQ(it.ItemCount().Value(), 2);
  EXPECT_EQ(it.ItemPrice().Value(), 12.5);
  EXPECT_FALSE(it.ItemAmount().IsValid());
  EXPECT_EQ(it.AccItemType, itPLU);
  EXPECT_TRUE(back.DspBonOut.fPayDataSet);
  EXPECT_EQ(back.DspBonOut.fPaySuma, 25);
  EXPECT_EQ(back.DspBonOut.outprice[1], 25);
  EXPECT_EQ(back.DspBonOut.TaxValues, (std::vector<double>{0, 21}));
  EXPECT_EQ(back.Display_ItemLines, std::vector<std::string>{"line"});
}

// The item line length set before the read survives, because data mode never assigns it, while the
// display length is read as 20.
TEST(TavroDisplayXml, LineLengthsSurviveClear) {
  TTavroDisplayXml doc;
  doc.Display_ItemLines_LineLen = 33;
  ASSERT_TRUE(
      doc.ReadDocument(Wrap("<tavrodisplay mode=\"data\"><display len=\"20\"/></tavrodisplay>")));
  EXPECT_EQ(doc.Display_Text_LineLen, 20);
  EXPECT_EQ(doc.Display_ItemLines_LineLen, 33);  // not assigned in data mode
}

}  // namespace
