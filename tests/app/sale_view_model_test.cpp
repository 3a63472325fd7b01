/*
 * Builds sale documents from item and receipt XML the way the decoding thread does and runs them
 * through BuildSaleViewModel. Then it checks the goods rows, the totals block, the VAT table and
 * which row is lit. Item and Items write the XML, Sale loads both records and calls
 * ReadSaleDocument, and Model passes an optional previous document with its lit row and always the
 * currency "Kč". The highlight cases pair a previous list with a new one to show how a change, an
 * addition, a deletion or selectedindex picks the lit row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sale/sale_reader.h"
#include "app/sale/sale_view_model.h"
#include "document/bon_out.h"
#include "document/xdc_item.h"

namespace {

const std::string kNb = "\xC2\xA0";

// Builds the expected money text: a number, the separator and "Kč", matching what the view model
// produces with the currency Model passes.
std::string Kc(const std::string& number) {
  return number + kNb + "Kč";
}

// A sale as the decoding thread reads it from the two records' XML.
TSaleDocument Sale(const std::string& itemsXml, const std::string& receiptXml = "") {
  TTDCDspItemList items;
  TBonOut receipt;
  // An empty string leaves the record empty instead of sending it to the parser. The items loader
  // keeps whitespace, so the whitespace test really gets text nodes between items.
  if (!itemsXml.empty()) {
    EXPECT_TRUE(items.XmlLoader().SetXMLEx(nullptr, itemsXml, {}, {xloPreserveWhiteSpace}));
  }
  if (!receiptXml.empty()) {
    EXPECT_TRUE(receipt.XmlLoader().SetXML(nullptr, receiptXml));
  }
  return ReadSaleDocument(items, receipt);
}

std::string Item(const std::string& type, const std::string& id, const std::string& name,
                 const std::string& count, const std::string& price, const std::string& amount) {
  // Empty arguments leave out the element entirely, so a missing figure differs from an empty one.
  // The "Null" item is written by hand to get <count/> and the other empty tags.
  std::string x = "<item" + (type.empty() ? "" : " type=\"" + type + "\"") + ">";
  if (!id.empty()) x += "<id>" + id + "</id>";
  if (!name.empty()) x += "<name>" + name + "</name>";
  if (!count.empty()) x += "<count>" + count + "</count>";
  if (!price.empty()) x += "<price>" + price + "</price>";
  if (!amount.empty()) x += "<amount>" + amount + "</amount>";
  return x + "</item>";
}

std::string Items(const std::vector<std::string>& items, const std::string& attrs = "") {
  std::string x = "<items type=\"display\"" + attrs + ">";
  for (const auto& i : items) x += i;
  return x + "</items>";
}

// prevLit -1 means no row was lit before. prev stays null for a first document.
TSaleViewModel Model(const TSaleDocument& doc, const TSaleDocument* prev = nullptr,
                     int prevLit = -1) {
  return BuildSaleViewModel(doc, prev, prevLit, "Kč");
}

TEST(SaleViewModel, RowKindsAndTexts) {
  const auto doc = Sale(Items({
      Item("plu", "1", "Rohlík", "3", "2.5", "7.5"),
      Item("plu", "2", "Mléko", "1", "24.9", "24.9"),
      Item("reb", "3", "Sleva 10 %", "", "", "-2.49"),
      Item("sum", "4", "Mezisoučet", "", "", "29.91"),
      Item("pay", "5", "Hotově", "", "", "50"),
      Item("jouid", "6", "J123", "", "", ""),
      Item("", "7", "Bez typu", "1,5", "10", "15"),
  }));
  const auto m = Model(doc);
  struct TRowCase {
    TSaleRowKind kind;
    std::string name, detail, amount;
  };
  // The pay and jouid items give no row. Detail reads "count × price" except when the count is 1.
  // The untyped item's count "1,5" is read as 1.5. The total with no receipt is 7,50 + 24,90 −
  // 2,49 + 15,00 = 44,91.
  const TRowCase want[] = {
      {srkGoods, "Rohlík", "3 × " + Kc("2,50"), Kc("7,50")},
      {srkGoods, "Mléko", "", Kc("24,90")},  // quantity 1: no detail line
      {srkDiscount, "Sleva 10 %", "Sleva", Kc("-2,49")},
      {srkSubtotal, "Mezisoučet", "", Kc("29,91")},
      {srkGoods, "Bez typu", "1,5 × " + Kc("10,00"), Kc("15,00")},
  };
  ASSERT_EQ(m.Rows.size(), std::size(want));  // pay and jouid are not goods rows
  for (size_t i = 0; i < m.Rows.size(); ++i) {
    EXPECT_EQ(m.Rows[i].Kind, want[i].kind) << i;
    EXPECT_EQ(m.Rows[i].Name, want[i].name) << i;
    EXPECT_EQ(m.Rows[i].Detail, want[i].detail) << i;
    EXPECT_EQ(m.Rows[i].Amount, want[i].amount) << i;
  }
  // Payments go to the totals block by name.
  ASSERT_EQ(m.Lines.size(), 2u);
  // A payment makes a "Zaplaceno" line with the amount, followed by a Sub line carrying the
  // payment's own name.
  EXPECT_EQ(m.Lines[0].Label, "Zaplaceno");
  EXPECT_EQ(m.Lines[0].Amount, Kc("50,00"));
  EXPECT_EQ(m.Lines[1].Label, "Hotově");
  EXPECT_TRUE(m.Lines[1].Sub);
  // No receipt sum: goods (typed or not) and discounts summed; subtotals and payments not.
  EXPECT_EQ(m.Total, Kc("44,91"));
}

TEST(SaleViewModel, BadNullAndMissingFiguresAreLeftOutNeverZero) {
  const auto doc = Sale(Items({
      Item("plu", "1", "Špatná cena", "2", "abc", "x"),
      Item("plu", "2", "Prázdné", "", "", "") + "<item type=\"plu\"><name>Null</name><count/>"
                                                "<price/><amount/></item>",
      Item("plu", "3", "Nula", "0", "-5", "0"),
      Item("plu", "4", "Bez počtu", "", "12", ""),
  }));
  const auto m = Model(doc);
  // There are five rows because the second Item call has the hand-written Null item appended to
  // it. A count of 2 with price "abc" leaves only "2" in the detail, and amount "x" leaves the
  // amount empty rather than 0,00.
  ASSERT_EQ(m.Rows.size(), 5u);
  EXPECT_EQ(m.Rows[0].Detail, "2");  // count without a readable price
  EXPECT_EQ(m.Rows[0].Amount, "");
  EXPECT_EQ(m.Rows[1].Name, "Prázdné");  // a name alone is a row
  EXPECT_EQ(m.Rows[1].Amount, "");
  EXPECT_EQ(m.Rows[2].Name, "Null");
  EXPECT_EQ(m.Rows[2].Detail, "");
  EXPECT_EQ(m.Rows[2].Amount, "");
  EXPECT_EQ(m.Rows[3].Detail, "0 × " + Kc("-5,00"));  // shown as sent
  EXPECT_EQ(m.Rows[3].Amount, Kc("0,00"));
  EXPECT_EQ(m.Rows[4].Detail, Kc("12,00"));  // a price alone is still worth showing
  for (const auto& r : m.Rows) {
    EXPECT_EQ(r.Amount.find("nan"), std::string::npos);
    EXPECT_EQ(r.Detail.find("nan"), std::string::npos);
  }
}

TEST(SaleViewModel, EmptyItemsFromWhitespaceAreDropped) {
  const auto doc = Sale("<items type=\"display\">\n  " + Item("plu", "1", "A", "1", "1", "1") +
                        "\n  <item/>\n</items>");
  // The whitespace and the bare <item/> do not become items. An item is showable with a name or
  // with figures, but a jouid item alone is not.
  EXPECT_EQ(doc.Items.size(), 1u);
  EXPECT_TRUE(doc.HasShowableItem());
  EXPECT_FALSE(Sale("<items type=\"display\">\n <item/> </items>").HasShowableItem());
  EXPECT_FALSE(Sale(Items({Item("jouid", "9", "J1", "", "", "")})).HasShowableItem());
  // Figures alone make an item worth a row.
  EXPECT_TRUE(Sale(Items({Item("plu", "", "", "", "", "5")})).HasShowableItem());
}

TEST(SaleViewModel, TotalsBlockWithAndWithoutPayment) {
  const std::string items = Items({Item("plu", "1", "Káva", "2", "45", "90")});
  struct TCase {
    std::string receipt;
    std::string total;
    std::vector<std::pair<std::string, std::string>> lines;
  };
  // With no receipt, the total is the goods sum of 90. bonsumaex replaces it as the total, so
  // 89,50 and the huge value win over 90. rounddiff gives a "Zaokrouhlení" line. A paysuma of 0
  // gives no "Zaplaceno" line. overpay and tipamount follow the paid line in that order.
  const TCase cases[] = {
      {"", Kc("90,00"), {}},
      {"<bonoutxml><paysuma>0</paysuma><bonsumaex>89.5</bonsumaex><rounddiff>-0.5</rounddiff>"
       "</bonoutxml>",
       Kc("89,50"),
       {{"Zaokrouhlení", Kc("-0,50")}}},
      {"<bonoutxml><paysuma>100</paysuma><overpay>10</overpay><tipamount>5</tipamount>"
       "<bonsumaex>90</bonsumaex></bonoutxml>",
       Kc("90,00"),
       {{"Zaplaceno", Kc("100,00")}, {"Vráceno", Kc("10,00")}, {"Spropitné", Kc("5,00")}}},
      {"<bonoutxml><paysuma>1234567.5</paysuma><bonsumaex>123456789012.345</bonsumaex>"
       "</bonoutxml>",
       Kc("123" + kNb + "456" + kNb + "789" + kNb + "012,35"),
       {{"Zaplaceno", Kc("1" + kNb + "234" + kNb + "567,50")}}},
  };
  for (const auto& c : cases) {
    const auto m = Model(Sale(items, c.receipt));
    EXPECT_EQ(m.TotalLabel, "K úhradě");
    EXPECT_EQ(m.Total, c.total) << c.receipt;
    ASSERT_EQ(m.Lines.size(), c.lines.size()) << c.receipt;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(m.Lines[i].Label, c.lines[i].first);
      EXPECT_EQ(m.Lines[i].Amount, c.lines[i].second);
    }
  }
}

TEST(SaleViewModel, VatTable) {
  const auto m = Model(Sale(Items({Item("plu", "1", "A", "1", "121", "121")}),
                            "<bonoutxml><paysuma>0</paysuma><taxes>"
                            "<tax index=\"0\" rate=\"21\" price=\"100\" tax=\"21\"/>"
                            "<tax index=\"2\" price=\"10\" tax=\"1.2\"/>"
                            "<tax index=\"1\" rate=\"12\"/></taxes></bonoutxml>"));
  // The tax at index 1 carries only a rate, with no price or tax, so it gets no VAT row. Its rate
  // would otherwise show as "0 %" like index 2's.
  ASSERT_EQ(m.Vat.size(), 2u);  // index 1 holds a rate only
  EXPECT_EQ(m.Vat[0].Rate, "21" + kNb + "%");
  EXPECT_EQ(m.Vat[0].Base, Kc("100,00"));
  EXPECT_EQ(m.Vat[0].Tax, Kc("21,00"));
  EXPECT_EQ(m.Vat[1].Rate, "0" + kNb + "%");  // the record reads a missing rate as 0
  EXPECT_EQ(m.Vat[1].Tax, Kc("1,20"));
}

TEST(SaleViewModel, EightDecimalInputs) {
  const auto m =
      Model(Sale(Items({Item("plu", "1", "Sýr", "0.12345678", "199.99999999", "24.69135578")})));
  ASSERT_EQ(m.Rows.size(), 1u);
  // The price 199.99999999 rounds to 200,00 at two decimals, while the count keeps its eight
  // decimals. The amount 24.69135578 shows as 24,69.
  EXPECT_EQ(m.Rows[0].Detail, "0,12345678 × " + Kc("200,00"));
  EXPECT_EQ(m.Rows[0].Amount, Kc("24,69"));
}

struct THighlightCase {
  const char* what;
  std::vector<std::string> before;  // empty: no previous sale
  std::vector<std::string> now;
  std::string attrs;
  int previousLit;
  // row is a view-model row index, which counts goods rows only. selectedindex in attrs counts the
  // items as sent.
  int row;  // expected highlighted row, -1 none
};

TEST(SaleViewModel, HighlightsTheNewestOrChangedRow) {
  const auto a = Item("plu", "1", "A", "1", "10", "10");
  const auto b = Item("plu", "2", "B", "1", "20", "20");
  const auto b2 = Item("plu", "2", "B", "2", "20", "40");
  const auto c = Item("plu", "3", "C", "1", "30", "30");
  const auto noIdA = Item("plu", "", "A", "1", "10", "10");
  const auto noIdB = Item("plu", "", "B", "1", "20", "20");
  const auto noIdB2 = Item("plu", "", "B", "3", "20", "60");
  const auto dupA = Item("plu", "7", "A", "1", "10", "10");
  const auto dupB = Item("plu", "7", "B", "1", "20", "20");
  const auto dupB2 = Item("plu", "7", "B", "2", "20", "40");
  const auto pay = Item("pay", "9", "Karta", "", "", "60");
  // With no previous list, the last row is lit. Otherwise the added or changed row is lit, found
  // by id, or by position when ids are missing or repeated. With nothing new, the case gives
  // previousLit and expects that row or the row now under it. selectedindex 1 in {pay, a, b, c} is
  // item a, shown as row 0.
  const THighlightCase cases[] = {
      {"first document: the last row", {}, {a, b, c}, "", -1, 2},
      {"a row added at the end", {a, b}, {a, b, c}, "", -1, 2},
      {"a row changed in the middle", {a, b, c}, {a, b2, c}, "", -1, 1},
      {"a row deleted: the rest moved up, nothing new", {a, b, c}, {a, c}, "", 2, 1},
      {"same document again keeps the lit row", {a, b, c}, {a, b, c}, "", 0, 0},
      {"no ids: compared by position", {noIdA, noIdB}, {noIdA, noIdB2}, "", -1, 1},
      {"repeated ids: compared by position", {dupA, dupB}, {dupA, dupB2}, "", -1, 1},
      {"selectedindex counts the list as sent", {}, {pay, a, b, c}, " selectedindex=\"1\"", -1, 0},
      {"selectedindex on a payment lights nothing", {}, {a, pay}, " selectedindex=\"1\"", -1, -1},
      {"selectedindex wins over a change", {a, b}, {a, b2}, " selectedindex=\"0\"", -1, 0},
      {"a payment added changes no goods row", {a, b}, {a, b, pay}, "", 1, 1},
  };
  for (const auto& c : cases) {
    const auto now = Sale(Items(c.now, c.attrs));
    TSaleDocument before;
    if (!c.before.empty()) before = Sale(Items(c.before));
    // Only cases with a before list pass a previous document, so every other case is built as a
    // first document.
    const auto m = Model(now, c.before.empty() ? nullptr : &before, c.previousLit);
    EXPECT_EQ(m.HighlightRow, c.row) << c.what;
  }
}

TEST(SaleViewModel, TwoHundredItems) {
  std::vector<std::string> items;
  for (int i = 0; i < 200; ++i)
    items.push_back(
        Item("plu", std::to_string(i), "Zboží " + std::to_string(i), "2", "1000.5", "2001"));
  const auto doc = Sale(Items(items));
  const auto m = Model(doc);
  // There are 200 goods rows with unique ids, so the last one is lit. 200 × 2001 gives a total of
  // 400 200,00. HighlightSourceIndex maps the lit row back to its item index, which is also 199
  // because no item here is a payment.
  ASSERT_EQ(m.Rows.size(), 200u);
  EXPECT_EQ(m.HighlightRow, 199);
  EXPECT_EQ(m.Total, Kc("400" + kNb + "200,00"));
  EXPECT_EQ(m.Rows[5].Detail, "2 × " + Kc("1" + kNb + "000,50"));
  EXPECT_EQ(HighlightSourceIndex(m), 199);
}

}  // namespace
