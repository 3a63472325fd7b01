/*
 * Turns a display document's item list and receipt into a TSaleDocument with its numbers already
 * formatted. Each item figure is kept only when the register sent a valid, finite value. Items
 * with no name and no figure are dropped. The amounts of goods and discounts are summed as a
 * fallback total. Receipt sums that are zero or not finite become empty texts. VAT lines are kept
 * only for tax bands that have a base or a tax.
 */
#include "app/sale/sale_reader.h"

#include <cmath>

#include "app/sale/sale_format.h"
#include "document/bon_out.h"
#include "document/xdc_item.h"

namespace {

TSaleFigure Figure(const TXMLExtended& field, bool quantity) {
  TSaleFigure f;
  // Null (<count/>) and bad values are not figures: "0,00" would be a made-up price.
  if (!field.IsValid() || !std::isfinite(field.Value())) return f;
  f.Valid = true;
  f.Value = field.Value();
  f.Text = quantity ? FormatQuantity(f.Value) : FormatMoneyNumber(f.Value);
  return f;
}

TSaleRowKind KindOf(TAccItemType t) {
  switch (t) {
    case itREB:
      return srkDiscount;
    case itSUM:
      return srkSubtotal;
    case itPAY:
      return srkPayment;
    case itJouID:
      return srkJournal;
    default:
      return srkGoods;
  }
}

std::string NonZero(double v) {
  // Zero and non-finite values give an empty text, which the view treats as not shown.
  return v != 0 && std::isfinite(v) ? FormatMoneyNumber(v) : "";
}

}  // namespace

bool TSaleDocument::HasShowableItem() const {
  for (const auto& item : Items)
    if (item.Kind != srkJournal) return true;
  return false;
}

TSaleDocument ReadSaleDocument(const TTDCDspItemList& items, const TBonOut& receipt) {
  TSaleDocument doc;
  doc.DataMode = true;
  double sum = 0;
  for (size_t i = 0; i < items.Count(); ++i) {
    const TTDCDspItem& src = items[i];
    TSaleItem item;
    item.Kind = KindOf(src.AccItemType);
    // This is the position before empty items are dropped, so it stays in line with the register's
    // selectedindex. For example, items 0, 1 (empty) and 2 keep the source indices 0 and 2.
    item.SourceIndex = static_cast<int>(i);
    if (src.ItemID().IsValid()) item.Id = src.ItemID().Value();
    if (src.ItemName().IsValid()) item.Name = src.ItemName().Value();
    item.Count = Figure(src.ItemCount(), true);
    item.Price = Figure(src.ItemPrice(), false);
    item.Amount = Figure(src.ItemAmount(), false);
    if (item.Name.empty() && !item.Count.Valid && !item.Price.Valid && !item.Amount.Valid)
      continue;  // whitespace between elements, or an item with nothing to show
    // Payments and subtotals are left out, so they are not counted twice. For example, goods at
    // 100 and a discount of -10 sum to 90.
    if ((item.Kind == srkGoods || item.Kind == srkDiscount) && item.Amount.Valid)
      sum += item.Amount.Value;
    doc.Items.push_back(std::move(item));
  }
  if (items.SelectedItemIndex().IsValid()) doc.SelectedIndex = items.SelectedItemIndex().Value();
  const double total =
      receipt.bonsumaex != 0 && std::isfinite(receipt.bonsumaex) ? receipt.bonsumaex : sum;
  doc.Total = FormatMoneyNumber(total);
  // The paid sum is kept as a number as well; 0 when it is not finite.
  doc.PaidValue = std::isfinite(receipt.fPaySuma) ? receipt.fPaySuma : 0;
  doc.Paid = NonZero(receipt.fPaySuma);
  doc.Change = NonZero(receipt.fOverPay);
  doc.Tip = NonZero(receipt.fTipAmount);
  doc.Rounding = NonZero(receipt.RoundDiff);
  for (int i = 0; i < kBonTaxCount; ++i) {
    const auto u = static_cast<size_t>(i);
    // Tax bands with neither a base nor a tax are skipped.
    if (receipt.outprice[u] == 0 && receipt.outtax[u] == 0) continue;
    TSaleVatLine line;
    // The rate is set only when TaxValues has an entry at this index; otherwise it stays empty.
    if (u < receipt.TaxValues.size()) line.Rate = FormatQuantity(receipt.TaxValues[u]);
    line.Base = FormatMoneyNumber(receipt.outprice[u]);
    line.Tax = FormatMoneyNumber(receipt.outtax[u]);
    doc.Vat.push_back(std::move(line));
  }
  return doc;
}
