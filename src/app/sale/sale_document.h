#pragma once
// The sale a data-mode document carries (item list and receipt), taken out of the document on
// the thread that decoded it, with its numbers already formatted (without currency symbol).
// Plain fields only: the controller's users must not see the document layer's headers.
#include <cstdint>
#include <string>
#include <vector>

enum TSaleRowKind : uint8_t {
  srkGoods,     // plu, or an item without a type
  srkDiscount,  // reb
  srkSubtotal,  // sum
  srkPayment,   // pay: shown with the totals
  srkJournal,   // jouid: not shown
};

// One number of an item: shown only when the register sent a readable value.
struct TSaleFigure {
  bool Valid = false;
  double Value = 0;
  std::string Text;  // formatted, without symbol
  bool operator==(const TSaleFigure&) const = default;
};

struct TSaleItem {
  TSaleRowKind Kind = srkGoods;
  int SourceIndex = 0;  // position in the list as sent (selectedindex counts these)
  std::string Id;       // empty: none
  std::string Name;
  TSaleFigure Count, Price, Amount;
  bool operator==(const TSaleItem&) const = default;
};

struct TSaleVatLine {
  std::string Rate;  // "21", empty when the register sent no rate
  std::string Base;
  std::string Tax;
  bool operator==(const TSaleVatLine&) const = default;
};

struct TSaleDocument {
  bool DataMode = false;  // the document was in mode "data" or "all"
  // Items worth a row: a name or a figure (whitespace between elements makes empty items).
  std::vector<TSaleItem> Items;
  int SelectedIndex = -1;  // -1: none sent
  // Receipt, formatted; Total is bonsumaex when not zero, else the goods and discounts summed.
  std::string Total;
  double PaidValue = 0;
  std::string Paid, Change, Tip, Rounding;  // empty: zero, not shown
  std::vector<TSaleVatLine> Vat;

  // At least one item a customer can read (names or figures, journal ids aside).
  bool HasShowableItem() const;
};
