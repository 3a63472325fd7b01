/*
 * Tests for the record classes that carry item lists and receipt totals as XML: the lenient number
 * parser and the fixed formatters, a display item, a list of items, and the receipt output object.
 * Each test builds an object, writes it with XMLNoHeader and compares the exact text, then reads
 * text back through SetXML or SetXMLEx and checks fields and per-field data states. The number
 * checks run twice, the second time under a decimal-comma locale, so that neither parsing nor
 * writing may depend on the process locale.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/comma_locale.h"

#include "document/bon_out.h"
#include "document/xdc_item.h"
#include "document/xml_numbers.h"

namespace {

// Writes without the XML declaration, so the cases compare element text only.
std::string ItemXml(TTDCDspItem& item) {
  return item.XmlLoader().XMLNoHeader();
}

// Shared by both XmlNumbers tests, so the same table is checked under the default locale and under
// a comma locale.
void CheckNumberTexts() {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1,5", true, 1.5},   {"--3", true, 3},  {" 2.25\r\n", true, 2.25},
               {"-0.5", true, -0.5}, {"+4", true, 4},   {"1e3", true, 1000},
               {".", false, 0},      {"abc", false, 0}, {"", false, 0},
               {"1.2.3", false, 0},  {"inf", false, 0}, {"nan", false, 0}};
  // v starts at -99 and is compared only when the parse should succeed. The table shows the parser
  // takes a comma as the decimal point, tolerates a leading blank and a trailing CR/LF, reads
  // "--3" as 3, and refuses "inf", "nan", an empty text and a second point.
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryParseLenientFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // 0.123456789 rounds to 0.12345679, yet 1234567.875 keeps ten significant digits, so the limit
  // of eight counts digits after the point, and trailing zeros are dropped (2 gives "2").
  EXPECT_EQ(FormatFloatAuto8(2), "2");
  EXPECT_EQ(FormatFloatAuto8(1.5), "1.5");
  EXPECT_EQ(FormatFloatAuto8(-0.25), "-0.25");
  EXPECT_EQ(FormatFloatAuto8(0.125), "0.125");
  EXPECT_EQ(FormatFloatAuto8(0.123456789), "0.12345679");
  // The general format writes exponents with a capital E and no plus sign or padding: 1e-6 gives
  // "1E-6" and -1234.5e20 gives "-1.2345E23".
  EXPECT_EQ(FormatFloatGeneral15(0), "0");
  EXPECT_EQ(FormatFloatGeneral15(21), "21");
  EXPECT_EQ(FormatFloatGeneral15(17.36), "17.36");
  EXPECT_EQ(FormatFloatGeneral15(1e-6), "1E-6");
  EXPECT_EQ(FormatFloatGeneral15(-1234.5e20), "-1.2345E23");
  EXPECT_EQ(FormatFloatAuto8(1234567.875), "1234567.875");
}

TEST(XmlNumbers, LenientParseAndFormats) {
  CheckNumberTexts();
}

// Records travel between machines: a Czech desktop must not write "1,5".
TEST(XmlNumbers, PointWhateverTheLocale) {
  // When the helper reports it is not active, the test is skipped instead of failing.
  testsupport::TCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << comma.SkipReason();
  // The probe proves that C formatting really prints a comma now, so a pass of CheckNumberTexts
  // shows the number code ignores the locale.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma";
  CheckNumberTexts();
}

// importaction and type are written only while set; with itUndef and iiaUnknown both attributes
// disappear. Non-ASCII name characters are written as decimal character references, so Č becomes
// &#268;.
TEST(DspItem, WriteReadRules) {
  TTDCDspItem item;
  item.ItemID().SetValue("A1");
  item.ItemName().SetValue("Čaj");
  item.ItemCount().SetValue(3);
  item.AccItemType = itPLU;
  item.ItemImportAction = iiaDelete;
  EXPECT_EQ(ItemXml(item),
            "<item importaction=\"delete\" type=\"plu\"><id>A1</id><name>&#268;aj</name>"
            "<count>3</count></item>");
  item.AccItemType = itUndef;
  item.ItemImportAction = iiaUnknown;
  EXPECT_EQ(ItemXml(item), "<item><id>A1</id><name>&#268;aj</name><count>3</count></item>");

  // Reading ignores case in element, attribute and enum names. An unknown type reads as itNone and
  // is not written back, a count that fails the lenient parse is dropped on write, and an empty
  // count element writes back as 0 while an empty name disappears.
  struct Case {
    const char* xml;
    const char* written;
    TAccItemType type;
  } cases[] = {
      {"<item type=\"PLU\"><count>1,5</count></item>",
       "<item type=\"plu\"><count>1.5</count></item>", itPLU},
      {"<item type=\"x\"><count>--3</count></item>", "<item><count>3</count></item>", itNone},
      {"<item><count>.</count><price>abc</price></item>", "<item/>", itNone},
      {"<item><count/><name/></item>", "<item><count>0</count></item>", itNone},
      {"<ITEM Type=\"jouid\" IMPORTACTION=\"DeleteEx\"><ID>7</ID></ITEM>",
       "<item importaction=\"deleteex\" type=\"jouid\"><id>7</id></item>", itJouID},
  };
  for (const auto& c : cases) {
    TTDCDspItem r;
    ASSERT_TRUE(r.XmlLoader().SetXML(nullptr, c.xml)) << c.xml;
    EXPECT_EQ(r.AccItemType, c.type) << c.xml;
    EXPECT_EQ(ItemXml(r), c.written) << c.xml;
  }
  // Data states tell the failure cases apart: unparsable text gives xdsBadValue, an empty element
  // gives xdsNullOrNonText, and a field missing from the XML keeps xdsNone.
  TTDCDspItem bad;
  bad.XmlLoader().SetXML(nullptr, "<item><count>abc</count><price/></item>");
  EXPECT_EQ(bad.ItemCount().datastate, xdsBadValue);
  EXPECT_EQ(bad.ItemPrice().datastate, xdsNullOrNonText);
  EXPECT_EQ(bad.ItemAmount().datastate, xdsNone);
}

// Even an empty list writes type="display". id_source and selectedindex appear once they are set,
// and items follow in the order they were added.
TEST(DspItemList, WriteReadAndLookups) {
  TTDCDspItemList list;
  EXPECT_EQ(list.XmlLoader().XMLNoHeader(), "<items type=\"display\"/>");
  for (const char* id : {"a", "B"}) {
    auto item = std::make_unique<TTDCDspItem>();
    item->ItemID().SetValue(id);
    list.Add(std::move(item));
  }
  list.DS_ID_Source().SetValue("pos1");
  list.SelectedItemIndex().SetValue(1);
  const std::string xml = list.XmlLoader().XMLNoHeader();
  EXPECT_EQ(xml,
            "<items type=\"display\" id_source=\"pos1\" selectedindex=\"1\"><item><id>a</id></item>"
            "<item><id>B</id></item></items>");
  // ID lookups ignore case: "b" finds "B" at index 1 and "A" finds "a". An index past the end
  // makes operator[] throw EListError.
  EXPECT_EQ(list.IndexOfItemID("b"), 1);
  EXPECT_EQ(list.IndexOfItemID("c"), -1);
  EXPECT_TRUE(list.ItemIDExist("A"));
  EXPECT_THROW(list[2], EListError);

  TTDCDspItemList back;
  ASSERT_TRUE(back.XmlLoader().SetXML(nullptr, xml));
  EXPECT_EQ(back.Count(), 2u);
  EXPECT_EQ(back.SelectedItemIndex().Value(), 1);
  EXPECT_EQ(back.DS_ID_Source().Value(), "pos1");

  // Blanks between items are kept by a preserving read and become empty items.
  ASSERT_TRUE(back.XmlLoader().SetXMLEx(nullptr,
                                        "<items type=\"display\"> <item><id>x</id></item> </items>",
                                        {}, {xloPreserveWhiteSpace}));
  // The two blank text nodes around the single item are counted as items, so Count is 3 and "x"
  // sits at index 1.
  EXPECT_EQ(back.Count(), 3u);
  EXPECT_EQ(back[1].ItemID().Value(), "x");
  EXPECT_EQ(back.SelectedItemIndex().datastate, xdsBadValue);
  // Wrong type: nothing read, still "parsed".
  EXPECT_TRUE(back.XmlLoader().SetXML(nullptr, "<items type=\"other\"><item/></items>"));
  // The refused read also drops the three items read before, leaving Count at 0.
  // CheckNotEmpty(false) only returns false, while CheckNotEmpty(true) throws ERQBase with a
  // message naming the class.
  EXPECT_EQ(back.Count(), 0u);
  EXPECT_FALSE(back.CheckNotEmpty(false));
  try {
    back.CheckNotEmpty(true);
    FAIL();
  } catch (const ERQBase& e) {
    EXPECT_STREQ(e.what(), "Dataset je prázdný: TTDCDspItemList");
  }
}

// Between them the two options drop the preserved blanks, the unknown <x/> element and the item
// whose id is only a blank, leaving the one item with id 1.
TEST(DspItemList, OptionsCallbackAndCompare) {
  TTDCDspItemList list;
  list.DataSetBaseOpts = {xdboSkipBadItems, xdboSkipItemsWithoutID};
  ASSERT_TRUE(list.XmlLoader().SetXMLEx(
      nullptr,
      "<items type=\"display\"> <item><id> </id></item><x/><item><id>1</id></item></items>", {},
      {xloPreserveWhiteSpace}));
  EXPECT_EQ(list.Count(), 1u);

  // The callback refuses every item, and with xdboSetXmlException the refusal reaches the caller
  // as a thrown EItemsSetXmlError.
  TTDCDspItemList refused;
  refused.DataSetBaseOpts = {xdboSetXmlException};
  refused.OnCheckXDCItemAdd = [](TTDCDspItem*, bool& add) { add = false; };
  EXPECT_THROW(refused.XmlLoader().SetXML(nullptr, "<items type=\"display\"><item/></items>"),
               EItemsSetXmlError);

  TTDCDspItemList mine, ref;
  const char* xml =
      "<items type=\"display\"><item><id>1</id><name>a</name></item><item><id>2</id><name>b</name>"
      "</item><item><id>3</id></item></items>";
  mine.XmlLoader().SetXML(nullptr, xml);
  ref.XmlLoader().SetXML(nullptr,
                         "<items type=\"display\"><item><id>1</id><name>a</name></item><item><id>"
                         "2</id><name>changed</name></item></items>");
  // Items are matched by id: id 1 is identical (Same), id 2 differs in name (Changed), and id 3 is
  // missing from ref (New), giving 3 items in total. The identical item is also removed from mine,
  // leaving 2.
  TXDCCompareRes res;
  mine.CompareTo(ref, res);
  EXPECT_EQ(res.Items_Cnt, 3u);
  EXPECT_EQ(res.New_Cnt, 1u);
  EXPECT_EQ(res.Changed_Cnt, 1u);
  EXPECT_EQ(res.Same_Cnt, 1u);
  EXPECT_EQ(mine.Count(), 2u);  // the same item was removed
  // An abort check that always answers true makes CompareTo throw ERQBase.
  mine.OnCheckAbort = [] { return true; };
  EXPECT_THROW(mine.CompareTo(ref, res), ERQBase);
}

// A fresh receipt always writes dataset, paysuma, source and an empty taxes element. After
// filling, a tax element appears for indices 2 and 5, and rate only where TaxValues reaches the
// index: index 2 gets rate 21, while index 5, past the three rates, gets none.
TEST(BonOut, WriteFormat) {
  TBonOut bon;
  EXPECT_EQ(bon.XmlLoader().XMLNoHeader(),
            "<bonoutxml dataset=\"false\"><paysuma>0</paysuma><source>paydata</source><taxes/>"
            "</bonoutxml>");
  bon.fPayDataSet = true;
  bon.fPaySuma = 121;
  bon.fTipAmount = 1.5;
  bon.BonInputOpts = {boioRoundSumaEx, boioRoundCash};
  bon.BonOutOptions = {boIgnoreTipAmount};
  bon.TaxPaySource = tpsInPriceSum;
  bon.bonsumaex = 17.36;
  bon.inprice[2] = 100;
  bon.outprice[2] = 100;
  bon.outtax[2] = 21;
  bon.outtax[5] = 1;
  bon.TaxValues = {0, 10, 21};
  EXPECT_EQ(bon.XmlLoader().XMLNoHeader(),
            "<bonoutxml dataset=\"true\"><paysuma>121</paysuma><tipamount>1.5</tipamount>"
            "<inputoptions>roundsum,roundcash</inputoptions><outputoptions>ignoretipamout"
            "</outputoptions><source>inprice</source><bonsumaex>17.36</bonsumaex><taxes>"
            "<tax index=\"2\" rate=\"21\" inprice=\"100\" price=\"100\" tax=\"21\"/>"
            "<tax index=\"5\" inprice=\"0\" price=\"0\" tax=\"1\"/></taxes></bonoutxml>");
  // Reading back grows TaxValues from three to six entries, so that index 5 is covered.
  TBonOut back;
  ASSERT_TRUE(back.XmlLoader().SetXML(nullptr, bon.XmlLoader().XMLNoHeader()));
  EXPECT_TRUE(back.fPayDataSet);
  EXPECT_EQ(back.fTipAmount, 1.5);
  EXPECT_EQ(back.BonInputOpts, bon.BonInputOpts);
  EXPECT_EQ(back.BonOutOptions, bon.BonOutOptions);
  EXPECT_EQ(back.TaxPaySource, tpsInPriceSum);
  EXPECT_EQ(back.outtax[2], 21);
  EXPECT_EQ(back.outtax[5], 1);
  EXPECT_EQ(back.TaxValues.size(), 6u);
  EXPECT_EQ(back.TaxValues[2], 21);
}

// A tax element without an index fills entry 0, and index 10 and index -1 leave TaxValues at two
// entries. A tax value of "abc" leaves outtax[1] at 0, and an overpay of "x" reads as 0.
TEST(BonOut, ReadRules) {
  TBonOut bon;
  // Any root name; dataset as child element wins over the attribute.
  ASSERT_TRUE(bon.XmlLoader().SetXML(
      nullptr,
      "<receipt dataset=\"false\"><dataset>ano</dataset><paysuma>1,5</paysuma><overpay>x</overpay>"
      "<source>PAYDATA</source><taxes><tax rate=\"15\" tax=\"3\"/><tax index=\"10\" tax=\"9\"/>"
      "<tax index=\"-1\" tax=\"9\"/><tax index=\"1\" tax=\"abc\"/></taxes></receipt>"));
  EXPECT_TRUE(bon.fPayDataSet);
  EXPECT_EQ(bon.fPaySuma, 1.5);
  EXPECT_EQ(bon.fOverPay, 0);
  EXPECT_EQ(bon.outtax[0], 3);  // no index: entry 0
  EXPECT_EQ(bon.TaxValues, (std::vector<double>{15, 0}));
  EXPECT_EQ(bon.outtax[1], 0);
  // The dataset attribute reads -1, 1, TRUE and yes as true; "maybe" reads as false.
  for (const char* t : {"-1", "1", "TRUE", "yes"}) {
    bon.XmlLoader().SetXML(nullptr, std::string("<b dataset=\"") + t + "\"/>");
    EXPECT_TRUE(bon.fPayDataSet) << t;
  }
  bon.XmlLoader().SetXML(nullptr, "<b dataset=\"maybe\"/>");
  EXPECT_FALSE(bon.fPayDataSet);
  // Clear keeps the rates, output options and source.
  bon.BonOutOptions = {boIgnoreOverpay};
  // Clear still leaves two rates in TaxValues and keeps boIgnoreOverpay among the output options.
  bon.Clear();
  EXPECT_EQ(bon.TaxValues.size(), 2u);
  EXPECT_TRUE(bon.BonOutOptions.Has(boIgnoreOverpay));
}

}  // namespace
