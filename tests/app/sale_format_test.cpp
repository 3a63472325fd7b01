/*
 * Checks the sale screen's number text. Money always gets two decimals, a comma and grouped
 * thousands. Quantities drop trailing zeros. NaN and infinities give an empty string instead of
 * text. The last test changes the style through SetSaleNumberStyle, which is shared by every later
 * format call, so it sets "cs" back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/sale/sale_format.h"

namespace {

// This is the separator the Czech style puts between thousand groups and between an amount and its
// currency.
const std::string kNb = "\xC2\xA0";

struct TMoneyCase {
  double value;
  std::string text;
};

TEST(SaleFormat, MoneyTwoDecimalsCommaAndNoBreakThousands) {
  const TMoneyCase cases[] = {
      {0, "0,00"},
      {1234.5, "1" + kNb + "234,50"},
      {-1234.5, "-1" + kNb + "234,50"},
      {1234567.891, "1" + kNb + "234" + kNb + "567,89"},
      {999.995, "1" + kNb + "000,00"},  // carries into a new group
      {1.005, "1,01"},                  // decimal half, not the binary 1.00499…
      {-0.004, "0,00"},                 // no "-0,00"
      {0.12345678, "0,12"},
      {123456789012.345, "123" + kNb + "456" + kNb + "789" + kNb + "012,35"},  // 15 digits
      {1e15, "1" + kNb + "000" + kNb + "000" + kNb + "000" + kNb + "000" + kNb + "000,00"},
      {100, "100,00"},
      {-5, "-5,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMoneyNumber(c.value), c.text) << c.value;
  // FormatMoney puts the same separator between the number and the currency. An empty currency
  // adds nothing, not even a trailing separator.
  EXPECT_EQ(FormatMoney(1234.5, "Kč"), "1" + kNb + "234,50" + kNb + "Kč");
  EXPECT_EQ(FormatMoney(2, ""), "2,00");
}

TEST(SaleFormat, NotFiniteIsEmptyNeverNan) {
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    // Each of the three formatters must return empty for every non-finite value, so "nan" or "inf"
    // never reaches the screen.
    EXPECT_EQ(FormatMoneyNumber(v), "");
    EXPECT_EQ(FormatMoney(v, "Kč"), "");
    EXPECT_EQ(FormatQuantity(v), "");
  }
}

// 12.34567891 keeps all eight decimals, while 1.000000004 shows as "1". This fits rounding to
// eight decimals before trailing zeros are dropped. Quantities are grouped like money: 2500 gives
// "2", separator, "500".
TEST(SaleFormat, QuantityWithoutTrailingZeros) {
  const TMoneyCase cases[] = {
      {3, "3"},           {1.5, "1,5"},
      {0.125, "0,125"},   {-2, "-2"},
      {0, "0"},           {12.34567891, "12,34567891"},
      {1.000000004, "1"}, {2500, "2" + kNb + "500"},
      {-0.25, "-0,25"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatQuantity(c.value), c.text) << c.value;
}

}  // namespace

namespace {

// The display language's style; Czech again afterwards for the other tests.
TEST(SaleFormat, NumbersFollowTheDisplayLanguage) {
  struct TCase {
    const char* Language;
    std::string Money, Negative, Quantity;
  };
  const std::string nbsp(kNoBreakSpace);
  const TCase cases[] = {
      {"cs", "1" + nbsp + "234" + nbsp + "567,50", "-0,25", "1,125"},
      {"sk", "1" + nbsp + "234" + nbsp + "567,50", "-0,25", "1,125"},
      {"pl", "1" + nbsp + "234" + nbsp + "567,50", "-0,25", "1,125"},
      {"de", "1.234.567,50", "-0,25", "1,125"},
      {"en", "1,234,567.50", "-0.25", "1.125"},
      {"xx", "1" + nbsp + "234" + nbsp + "567,50", "-0,25", "1,125"},
  };
  for (const TCase& c : cases) {
    // "xx" falls back to the Czech style, and "sk" and "pl" match it. "de" groups with dots and
    // "en" swaps the comma and the dot. The currency is still joined with the same separator in
    // every language.
    SetSaleNumberStyle(c.Language);
    EXPECT_EQ(FormatMoneyNumber(1234567.5), c.Money) << c.Language;
    EXPECT_EQ(FormatMoneyNumber(-0.25), c.Negative) << c.Language;
    EXPECT_EQ(FormatQuantity(1.125), c.Quantity) << c.Language;
    EXPECT_EQ(FormatMoney(1234567.5, "Kč"), c.Money + nbsp + "Kč") << c.Language;
  }
  SetSaleNumberStyle("cs");
}

}  // namespace
