// Which documents show the sale view in the items area, and what the media page makes of it.
#include <gtest/gtest.h>

#include <string>

#include "app/display_controller.h"
#include "document/tavro_display_xml.h"
#include "fake_display_view.h"
#include "fake_measurer.h"

namespace {

// One PLU item with count 2, price 3 and amount 6, sent as a child of the items element.
const std::string kItem =
    "<item type=\"plu\"><id>1</id><name>Rohlík</name><count>2</count><price>3</price>"
    "<amount>6</amount></item>";

class DisplaySaleTest : public ::testing::Test {
 protected:
  // The rich sale view starts on; the table below switches it per row.
  DisplaySaleTest() : measurer(20.0f, 45.0f, 40.0f), ctl(view, measurer, messages) {
    ctl.Settings().TD_DataSecurityCode = "123-456";
    ctl.Settings().SaleViewRich = true;
  }
  // A document of the mode with the given <items> children.
  void Send(TTavroDisplayDataMode mode, const std::string& items, bool skipItems = false) {
    TDisplayDocumentContent c;
    c.AccessCode = "123-456";
    c.Mode = mode;
    c.DisplayLines = {"CELKEM", "6,00"};
    c.ItemLines = {"line 1", "line 2"};
    if (skipItems) c.Options.Include(tddmSkipItemLines);
    TTavroDisplayXml doc;
    // Fills the document from the content, then replaces the item list with a raw items element
    // and keeps its whitespace. This lets tests send children the content struct cannot express,
    // such as whitespace around an empty item. EXPECT_TRUE checks that the fragment parsed.
    FillDisplayDocument(doc, c);
    EXPECT_TRUE(doc.DspItemList.XmlLoader().SetXMLEx(
        nullptr, "<items type=\"display\">" + items + "</items>", {}, {xloPreserveWhiteSpace}));
    // The written document takes the normal network entry.
    ctl.ProcessReceivedData(doc.WriteDocument());
  }

  TFakeDisplayView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  TDisplayController ctl;
};

TEST_F(DisplaySaleTest, WhichDocumentsShowTheSale) {
  struct TCase {
    const char* what;
    bool rich;
    TTavroDisplayDataMode mode;
    std::string items;
    bool sale;
    std::string itemsText;
  };
  // In these rows a sale shows only with the rich setting, a data or all mode and a real item.
  // Whitespace with an empty item gives no sale. All mode without a sale falls back to the item
  // lines, and multi-line mode never has a sale.
  const TCase cases[] = {
      {"data mode, rich", true, tddmDataMode, kItem, true, ""},
      {"all mode, rich", true, tddmAll, kItem, true, ""},
      {"text setting: as before", false, tddmDataMode, kItem, false, ""},
      {"text setting, all mode: the item lines", false, tddmAll, kItem, false, "line 1\r\nline 2"},
      {"only whitespace items", true, tddmDataMode, "\n  <item/>\n", false, ""},
      {"all mode without items: the item lines", true, tddmAll, "", false, "line 1\r\nline 2"},
      {"multi mode carries no sale", true, tddmMultiLine, kItem, false, "line 1\r\nline 2"},
  };
  for (const auto& c : cases) {
    ctl.Settings().SaleViewRich = c.rich;
    Send(c.mode, c.items);
    EXPECT_EQ(view.Sale != nullptr, c.sale) << c.what;
    EXPECT_EQ(ctl.SaleView() != nullptr, c.sale) << c.what;
    EXPECT_EQ(view.ItemsText, c.itemsText) << c.what;
    EXPECT_EQ(view.DisplayText, "CELKEM\r\n6,00") << c.what;  // the band is unchanged
    // A default-mode document with no items clears the sale, so each row starts without one.
    Send(tddmDefault, "");                                    // back to an empty panel
    EXPECT_EQ(view.Sale, nullptr) << c.what;
  }
}

TEST_F(DisplaySaleTest, ShownSaleKeepsTheMediaPageAway) {
  // Items are empty at the start, so the media page is shown once.
  ctl.TimerTick();
  EXPECT_EQ(view.MediaShows, 1);
  Send(tddmDataMode, kItem);
  // A shown sale counts as content: the next tick hides the media, and a further tick does not
  // show it again.
  ctl.TimerTick();
  EXPECT_EQ(view.MediaHides, 1);
  ctl.TimerTick();
  EXPECT_EQ(view.MediaShows, 1);
  // An empty item list in mode data empties the area: the media page returns.
  Send(tddmDataMode, "");
  EXPECT_EQ(view.Sale, nullptr);
  ctl.TimerTick();
  EXPECT_EQ(view.MediaShows, 2);
}

TEST_F(DisplaySaleTest, SkipItemLinesLeavesTheSaleAsItIs) {
  Send(tddmDataMode, kItem);
  const auto shown = view.Sale;
  ASSERT_NE(shown, nullptr);
  // Skipping the item lines leaves the existing sale object in place, the same pointer, in both
  // data mode and default mode.
  Send(tddmDataMode, "", /*skipItems=*/true);
  EXPECT_EQ(view.Sale, shown);
  Send(tddmDefault, "", /*skipItems=*/true);
  EXPECT_EQ(view.Sale, shown);
}

TEST_F(DisplaySaleTest, CurrencySymbolAndChangedRowAcrossDocuments) {
  ctl.Settings().CurrencySymbol = "EUR";
  const std::string second =
      "<item type=\"plu\"><id>2</id><name>Mléko</name><count>1</count><price>20</price>"
      "<amount>20</amount></item>";
  // The total of 6 + 20 = 26 is written with a decimal comma, a no-break space (C2 A0) and the
  // configured symbol; row 1, the second item, is lit.
  Send(tddmDataMode, kItem + second);
  ASSERT_NE(view.Sale, nullptr);
  EXPECT_EQ(view.Sale->Total,
            "26,00\xC2\xA0"
            "EUR");
  EXPECT_EQ(view.Sale->HighlightRow, 1);
  // The first row changes: it is the one lit now.
  Send(tddmDataMode,
       "<item type=\"plu\"><id>1</id><name>Rohlík</name><count>3</count><price>3</price>"
       "<amount>9</amount></item>" +
           second);
  EXPECT_EQ(view.Sale->HighlightRow, 0);
}

}  // namespace
