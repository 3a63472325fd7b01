#pragma once
// What the sale view draws: rows, the highlighted row and the totals block, as finished texts.
// Built on the user-interface thread from a decoded sale and the sale shown before; only the
// comparison and the currency symbol are added here.
#include <string>
#include <string_view>
#include <vector>

#include "app/sale/sale_document.h"
#include "infra/text/translation.h"

// Labels of the totals block (the window translates them with its other texts).
inline constexpr const char* kSaleTotalLabel = TAV_TRANSLATE_NOOP("TSaleView", "K úhradě");
inline constexpr const char* kSalePaidLabel = TAV_TRANSLATE_NOOP("TSaleView", "Zaplaceno");
inline constexpr const char* kSaleChangeLabel = TAV_TRANSLATE_NOOP("TSaleView", "Vráceno");
inline constexpr const char* kSaleTipLabel = TAV_TRANSLATE_NOOP("TSaleView", "Spropitné");
inline constexpr const char* kSaleRoundingLabel = TAV_TRANSLATE_NOOP("TSaleView", "Zaokrouhlení");
inline constexpr const char* kSaleVatLabel = TAV_TRANSLATE_NOOP("TSaleView", "DPH");
inline constexpr const char* kSaleVatBaseLabel = TAV_TRANSLATE_NOOP("TSaleView", "Základ");
inline constexpr const char* kSaleVatTaxLabel = TAV_TRANSLATE_NOOP("TSaleView", "Daň");
inline constexpr const char* kSaleDiscountLabel = TAV_TRANSLATE_NOOP("TSaleView", "Sleva");
// The sign between quantity and unit price.
inline constexpr std::string_view kSaleTimes = "\xC3\x97";  // U+00D7

struct TSaleViewRow {
  TSaleRowKind Kind = srkGoods;
  int SourceIndex = 0;
  std::string Name;
  // "2 × 15,00 Kč" when the quantity is not 1 (or the price is all there is); else empty.
  std::string Detail;
  std::string Amount;  // empty: not sent or unreadable
};

struct TSaleTotalsLine {
  std::string Label;
  std::string Amount;
  bool Sub = false;  // a payment under "Zaplaceno"
};

struct TSaleViewModel {
  std::vector<TSaleViewRow> Rows;  // goods, discounts and subtotals, in the order sent
  int HighlightRow = -1;           // index into Rows, -1: none
  std::string TotalLabel = kSaleTotalLabel;
  std::string Total;
  std::vector<TSaleTotalsLine> Lines;  // paid, the payments, change, tip, rounding
  std::vector<TSaleVatLine> Vat;       // with symbols and "%" in place
};

// `previous` is the sale shown before (null: none) and `previousHighlight` its highlighted row's
// source index (-1: none); an unchanged document keeps that row highlighted.
TSaleViewModel BuildSaleViewModel(const TSaleDocument& doc, const TSaleDocument* previous,
                                  int previousHighlight, std::string_view currency);
// The source index of the model's highlighted row, -1 when none.
int HighlightSourceIndex(const TSaleViewModel& model);
