#pragma once
// A register's sale as the benchmarks send it, written by tavro-send's document writer: goods
// (some with a quantity above one), a loyalty discount, a subtotal, a card payment, change and
// three VAT rates, in mode "all" so the same document shows as item lines (SaleView=text) or
// as the sale view (SaleView=rich). The discount's name carries `tag`, so a benchmark can tell
// from a painted row or line which document it shows.
#include <cstdint>
#include <cstdio>
#include <string>

#include "infra/secure/secured_text.h"
#include "send_document.h"
#include "send_options.h"

namespace benchsale {

inline constexpr const char* kAccessCode = "123-456";

inline std::string Money(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// The discount row's name for `tag`; a benchmark looks for it in what was painted.
inline std::string DiscountName(const std::string& tag) {
  return "Sleva 10 % karta " + tag;
}

// `goods` goods lines (ids 1..goods, the newest last), the display band's two lines, and the
// item lines the register would print for the text view.
inline TSendDocOptions SaleOptions(int goods, const std::string& tag,
                                   const std::string& bandLine0) {
  static const char* const kNames[] = {
      "Rohlík tukový 43 g",      "Chléb kmínový 1200 g", "Mléko polotučné 1 l",
      "Máslo 82 % 250 g",        "Jogurt bílý 150 g",    "Eidam 30 % plátky 100 g",
      "Šunka výběrová 100 g",    "Banány 1 kg",          "Jablka Gala 1 kg",
      "Minerální voda 1,5 l",    "Káva zrnková 500 g",   "Čokoláda hořká 70 % 100 g",
      "Těstoviny vřetena 500 g", "Rajčata cherry 250 g", "Vejce M 10 ks",
      "Pivo ležák 0,5 l",        "Prací gel 1,5 l",      "Toaletní papír 8 rolí",
      "Okurka salátová",         "Brambory 2 kg",        "Cukr krupice 1 kg",
      "Mouka hladká 1 kg",       "Olej řepkový 1 l",     "Rýže jasmínová 1 kg"};
  constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
  TSendDocOptions o;
  o.code = kAccessCode;
  o.mode = TSendDocMode::sdmAll;
  o.lineLen = 24;
  o.itemLen = 40;
  double sum = 0;
  double vatBase[3] = {0, 0, 0};
  const double vatRate[3] = {21, 12, 0};
  for (int i = 0; i < goods; ++i) {
    const int count = i % 4 == 1 ? 2 + i % 3 : 1;
    const double price = 9.9 + (i * 37 % 200) + (i % 5) * 0.45;
    const double amount = count * price;
    sum += amount;
    vatBase[i % 3] += amount;
    const std::string name = kNames[i % kNameCount];
    o.saleItems.push_back(
        {name, static_cast<double>(count), price, amount, "plu", std::to_string(i + 1)});
    char line[64];
    std::snprintf(line, sizeof line, "%-26.26s %2d x %9.2f", name.c_str(), count, amount);
    o.items.push_back(line);
  }
  const double discount = -0.1 * sum;
  sum += discount;
  vatBase[0] += discount;
  const std::string discountName = DiscountName(tag);
  o.saleItems.push_back({discountName, 1.0, discount, discount, "reb", "S"});
  o.saleItems.push_back({"Mezisoučet", {}, {}, sum, "sum", ""});
  const double paid = (static_cast<int>(sum / 100) + 1) * 100.0;
  o.saleItems.push_back({"Platební karta", {}, {}, paid, "pay", "P"});
  o.items.push_back(discountName + " " + Money(discount));
  o.items.push_back("MEZISOUČET " + Money(sum));
  o.items.push_back("Platební karta " + Money(paid));
  o.items.push_back("Vráceno " + Money(paid - sum));
  o.receipt = {{"bonsumaex", Money(sum)},
               {"paysuma", Money(paid)},
               {"overpay", Money(paid - sum)},
               {"rounddiff", "0"}};
  for (int r = 0; r < 3; ++r) {
    const double base = vatBase[r] / (1 + vatRate[r] / 100);
    o.vat.push_back({vatRate[r], base, vatBase[r] - base});
  }
  o.lines = {bandLine0, "K ÚHRADĚ " + Money(sum)};
  return o;
}

inline std::string SaleDocument(int goods, const std::string& tag, const std::string& bandLine0) {
  return BuildDisplayDocument(SaleOptions(goods, tag, bandLine0), kDefaultSecuredTextKey);
}

}  // namespace benchsale
