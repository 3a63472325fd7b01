#include "app/sale/sale_view_model.h"

#include <algorithm>
#include <map>

#include "app/sale/sale_format.h"
#include "infra/text/code_page.h"

namespace {

std::string WithSymbol(const std::string& number, std::string_view currency) {
  if (number.empty() || currency.empty()) return number;
  std::string s = number;
  s += kNoBreakSpace;
  s += currency;
  return s;
}

// Equal as the customer sees them; the position may move when a row above is deleted.
bool SameContent(const TSaleItem& a, const TSaleItem& b) {
  return a.Kind == b.Kind && a.Id == b.Id && a.Name == b.Name && a.Count == b.Count &&
         a.Price == b.Price && a.Amount == b.Amount;
}

bool Shown(TSaleRowKind k) {
  return k == srkGoods || k == srkDiscount || k == srkSubtotal;
}

std::string Detail(const TSaleItem& item, std::string_view currency) {
  const bool oneOf = item.Count.Valid && item.Count.Value == 1;
  if (item.Kind == srkSubtotal) return {};
  std::string detail;
  if (item.Count.Valid && !oneOf) {
    detail = item.Count.Text;
    if (item.Price.Valid) {
      detail += " ";
      detail += kSaleTimes;
      detail += " " + WithSymbol(item.Price.Text, currency);
    }
  } else if (item.Price.Valid && !item.Amount.Valid) {
    detail = WithSymbol(item.Price.Text, currency);  // the price is the only figure
  }
  if (item.Kind == srkDiscount)
    detail = detail.empty() ? TavTr("TSaleView", kSaleDiscountLabel)
                            : FillTemplate(TavTr("TSaleView", "Sleva  %1"), {detail});
  return detail;
}

// Ids that occur once in the list (ASCII case ignored, as the list looks ids up).
std::map<std::string, int> UniqueIds(const std::vector<TSaleItem>& items) {
  std::map<std::string, int> index;
  std::map<std::string, int> count;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Id.empty()) continue;
    const std::string key = AsciiLower(items[i].Id);
    ++count[key];
    index[key] = static_cast<int>(i);
  }
  for (auto it = index.begin(); it != index.end();)
    it = count[it->first] > 1 ? index.erase(it) : std::next(it);
  return index;
}

// The previous document's counterpart of items[i]: by id when the id is unique in both lists,
// else by position in the list as sent.
const TSaleItem* Counterpart(const TSaleItem& item, const std::map<std::string, int>& ids,
                             const std::map<std::string, int>& prevIds,
                             const TSaleDocument& previous) {
  if (!item.Id.empty()) {
    const std::string key = AsciiLower(item.Id);
    auto a = ids.find(key);
    auto b = prevIds.find(key);
    if (a != ids.end() && b != prevIds.end())
      return &previous.Items[static_cast<size_t>(b->second)];
    if (a != ids.end() && b == prevIds.end()) {
      // Unique here; compared by position only when the previous list repeats it.
      bool repeated = false;
      for (const auto& p : previous.Items)
        if (!p.Id.empty() && AsciiIEquals(p.Id, item.Id)) repeated = true;
      if (!repeated) return nullptr;  // a new id: a new row
    }
  }
  for (const auto& p : previous.Items)
    if (p.SourceIndex == item.SourceIndex) return &p;
  return nullptr;
}

}  // namespace

TSaleViewModel BuildSaleViewModel(const TSaleDocument& doc, const TSaleDocument* previous,
                                  int previousHighlight, std::string_view currency) {
  TSaleViewModel m;
  std::vector<int> rowOfItem(doc.Items.size(), -1);
  for (size_t i = 0; i < doc.Items.size(); ++i) {
    const TSaleItem& item = doc.Items[i];
    if (!Shown(item.Kind)) continue;
    TSaleViewRow row;
    row.Kind = item.Kind;
    row.SourceIndex = item.SourceIndex;
    row.Name = item.Name;
    row.Detail = Detail(item, currency);
    row.Amount = WithSymbol(item.Amount.Text, currency);
    rowOfItem[i] = static_cast<int>(m.Rows.size());
    m.Rows.push_back(std::move(row));
  }

  // The register's own selection wins; else the newest changed row; else what was lit before.
  if (doc.SelectedIndex >= 0) {
    for (size_t i = 0; i < doc.Items.size(); ++i)
      if (doc.Items[i].SourceIndex == doc.SelectedIndex) m.HighlightRow = rowOfItem[i];
  } else {
    const auto ids = UniqueIds(doc.Items);
    const auto prevIds = previous ? UniqueIds(previous->Items) : std::map<std::string, int>{};
    for (size_t i = doc.Items.size(); i-- > 0;) {
      if (rowOfItem[i] < 0) continue;
      const TSaleItem* before =
          previous ? Counterpart(doc.Items[i], ids, prevIds, *previous) : nullptr;
      if (!before || !SameContent(*before, doc.Items[i])) {
        m.HighlightRow = rowOfItem[i];
        break;
      }
    }
    if (m.HighlightRow < 0 && previous && previousHighlight >= 0) {
      // Nothing new: the row lit before stays lit, wherever it moved.
      for (size_t i = 0; i < doc.Items.size(); ++i) {
        const TSaleItem* before = Counterpart(doc.Items[i], ids, prevIds, *previous);
        if (rowOfItem[i] >= 0 && before && before->SourceIndex == previousHighlight)
          m.HighlightRow = rowOfItem[i];
      }
    }
  }

  m.Total = WithSymbol(doc.Total, currency);
  std::vector<TSaleTotalsLine> payments;
  for (const auto& item : doc.Items)
    if (item.Kind == srkPayment)
      payments.push_back({item.Name, WithSymbol(item.Amount.Text, currency), true});
  if (!doc.Paid.empty() || !payments.empty()) {
    std::string paid = doc.Paid;
    if (paid.empty() && payments.size() > 0) {
      // No paid sum in the receipt: the payment rows are what was paid.
      double sum = 0;
      for (const auto& item : doc.Items)
        if (item.Kind == srkPayment && item.Amount.Valid) sum += item.Amount.Value;
      paid = FormatMoneyNumber(sum);
    }
    m.Lines.push_back({kSalePaidLabel, WithSymbol(paid, currency), false});
    for (auto& p : payments) m.Lines.push_back(std::move(p));
  }
  if (!doc.Change.empty()) m.Lines.push_back({kSaleChangeLabel, WithSymbol(doc.Change, currency)});
  if (!doc.Tip.empty()) m.Lines.push_back({kSaleTipLabel, WithSymbol(doc.Tip, currency)});
  if (!doc.Rounding.empty())
    m.Lines.push_back({kSaleRoundingLabel, WithSymbol(doc.Rounding, currency)});
  for (const auto& v : doc.Vat) {
    TSaleVatLine line;
    if (!v.Rate.empty()) line.Rate = v.Rate + std::string(kNoBreakSpace) + "%";
    line.Base = WithSymbol(v.Base, currency);
    line.Tax = WithSymbol(v.Tax, currency);
    m.Vat.push_back(std::move(line));
  }
  return m;
}

int HighlightSourceIndex(const TSaleViewModel& model) {
  if (model.HighlightRow < 0 || static_cast<size_t>(model.HighlightRow) >= model.Rows.size())
    return -1;
  return model.Rows[static_cast<size_t>(model.HighlightRow)].SourceIndex;
}
