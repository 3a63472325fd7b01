/*
 * Checks the ini text conversions for integers, reals, booleans and colours against case tables,
 * and each failing case reports its own text. The real-number checks live in CheckFloats, so the
 * same tables run once under the default locale and once under a comma-decimal locale. That locale
 * must change neither what is read nor what is written. PointNumber gives the expected value of a
 * written text without going through the code under test, and the colour tests also round-trip
 * values through ColorToIniText and back.
 */
#include "infra/ini/ini_values.h"
#include "infra/text/text_util.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <locale>
#include <optional>

namespace {

// An empty Expected means IniTextToInt must reject the text. The table accepts a leading sign or
// blank but not a trailing blank, and "$" hex texts wrap to the 32-bit pattern, so "$FFFFFFFF"
// reads as -1 while decimal "2147483648" is out of range.
struct IntCase {
  const char* Text;
  std::optional<int32_t> Expected;
};

TEST(IniValues, IntegerTexts) {
  const IntCase cases[] = {
      {"12", 12},
      {"-12", -12},
      {"+7", 7},
      {" 12", 12},
      {"0x1A", 26},
      {"0X1a", 26},
      {"$1A", 26},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"$100000000", {}},
      {"12abc", {}},
      {"12 ", {}},
      {"", {}},
      {"0x", {}},
      {"$", {}},
      {"-", {}},
      {"1.5", {}},
      {"x1A", {}},
      {"0x-1", {}},
  };
  for (const IntCase& c : cases)
    EXPECT_EQ(IniTextToInt(c.Text), c.Expected) << '"' << c.Text << '"';
  // The 64-bit reader does not wrap: the same "$FFFFFFFF" that gave -1 above stays 4294967295
  // here.
  EXPECT_EQ(IniTextToInt64("$FFFFFFFF"), 0xFFFFFFFFLL);
  EXPECT_EQ(IniTextToInt64("-9223372036854775808"), INT64_MIN);
}

struct FloatCase {
  const char* Text;
  std::optional<double> Expected;
};

// Only a point is a decimal separator, so "152,5" and "1,000.5" are rejected, as are trailing
// text, inf and nan; blanks around the number are allowed.
const FloatCase kFloatCases[] = {
    {"152.5", 152.5}, {" 152.5 ", 152.5}, {"-0.25", -0.25}, {"+3", 3.0}, {"1e3", 1000.0},
    {"1E-5", 1e-5},   {"152,5", {}},      {"", {}},         {"   ", {}}, {"1.5x", {}},
    {"1,000.5", {}},  {"inf", {}},        {"nan", {}},      {"+-1", {}},
};

struct FloatWriteCase {
  double Value;
  const char* Expected;
};

// Written texts keep at most 15 significant digits, so 0.1 + 0.2 prints "0.3" and 1/3 prints
// fifteen 3s. Exponents use a capital E: 1e15 gets one, while the 15-digit 123456789012345.0 is
// written in full.
const FloatWriteCase kFloatWriteCases[] = {
    {152.5, "152.5"},
    {150, "150"},
    {-2.5, "-2.5"},
    {0.1 + 0.2, "0.3"},
    {1e20, "1E20"},
    {1e-5, "1E-5"},
    {0.0001, "0.0001"},
    {123456789012345.0, "123456789012345"},
    {1e15, "1E15"},
    {0, "0"},
    {1.0 / 3, "0.333333333333333"},
};

// std::stod follows the C locale ("152.5" reads as 152 under a comma locale).
double PointNumber(std::string_view text) {
  double v = 0;
  // from_chars always reads a point decimal separator whatever the locale; on a text it cannot
  // parse, v stays 0.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

void CheckFloats() {
  for (const FloatCase& c : kFloatCases) {
    const auto got = IniTextToFloat(c.Text);
    // ASSERT returns from CheckFloats at the first accept/reject mismatch, so the dereference
    // below never meets an empty optional.
    ASSERT_EQ(got.has_value(), c.Expected.has_value()) << '"' << c.Text << '"';
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.Expected) << c.Text;
    }
  }
  for (const FloatWriteCase& c : kFloatWriteCases) {
    EXPECT_EQ(FloatToIniText(c.Value), c.Expected);
    // The written text must read back to the value its expected text denotes; for 0.1 + 0.2 this
    // compares against 0.3, not the original sum.
    EXPECT_DOUBLE_EQ(*IniTextToFloat(FloatToIniText(c.Value)), PointNumber(c.Expected));
  }
}

TEST(IniValues, RealNumbersUseAPointWhateverTheLocale) {
  CheckFloats();
}

// A "," decimal point in the C and C++ locales must not leak into ini texts.
struct CommaPunct : std::numpunct<char> {
  // With ',' as decimal point and '.' grouping every three digits, a stream that followed the
  // global locale would write 1234.5 as "1.234,5".
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(IniValues, RealNumbersUnderACommaLocale) {
  // Copied into a string because the text setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  const char* real = nullptr;
  // Takes the first of these names the system has installed; setlocale returns null for a missing
  // one, so real stays null if none is present.
  for (const char* name : {"de_DE.UTF-8", "cs_CZ.UTF-8", "de_DE", "cs_CZ"})
    if ((real = std::setlocale(LC_ALL, name)) != nullptr) break;
  // locale::global returns the previous global locale, kept for restoring; the C++ locale is
  // replaced even when no C locale was found.
  const std::locale oldCpp =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  CheckFloats();
  // Restored in reverse order of setting. A failed ASSERT inside CheckFloats only returns from
  // CheckFloats, so these lines still run.
  std::locale::global(oldCpp);
  std::setlocale(LC_ALL, oldC.c_str());
  if (!real) GTEST_LOG_(INFO) << "no de/cs C locale installed; checked with a C++ locale only";
}

struct BoolCase {
  const char* Text;
  bool Def;
  bool Expected;
};

TEST(IniValues, BooleanWords) {
  // Def is returned for texts that are neither a true nor a false word: "2", "" and "ano!" each
  // give Def. Matching ignores case and surrounding blanks.
  const BoolCase cases[] = {
      {"Ano", false, true},    {"YES", false, true}, {"-1", false, true},    {"1", false, true},
      {" true ", false, true}, {"ne", true, false},  {"No", true, false},    {"0", true, false},
      {"FALSE", true, false},  {"not", true, false}, {"2", false, false},    {"2", true, true},
      {"", true, true},        {"", false, false},   {"ano!", false, false}, {"y", true, true},
  };
  for (const BoolCase& c : cases)
    EXPECT_EQ(IniTextToBool(c.Text, c.Def), c.Expected) << '"' << c.Text << "\" def " << c.Def;
  EXPECT_EQ(BoolToIniText(true), "1");
  EXPECT_EQ(BoolToIniText(false), "0");
}

struct ColorCase {
  const char* Text;
  TAlphaColor Expected;
};

// Returned for every rejected colour text, so it must differ from all the accepted results in the
// table.
constexpr TAlphaColor kDef = 0x12345678;

TEST(IniValues, ColourTexts) {
  // A "#" text is RRGGBB or RRGGBBAA with alpha last, while "$" and lowercase "x" give the value
  // with alpha first. So "#FF000080" and "$80FF0000" both give 0x80FF0000, a six-digit "#" gets
  // alpha FF, and "xFF" gets no alpha added. Names match ignoring case and an optional "cla"
  // prefix.
  const ColorCase cases[] = {
      {"#FF0000", 0xFFFF0000},
      {"#FF000080", 0x80FF0000},
      {"$80FF0000", 0x80FF0000},
      {"x80FF0000", 0x80FF0000},
      {"xFF", 0x000000FF},
      {" #00ff00 ", 0xFF00FF00},
      {"red", 0xFFFF0000},
      {"claRed", 0xFFFF0000},
      {"RED", 0xFFFF0000},
      {"CLAred", 0xFFFF0000},
      {"Orange", 0xFFFFA500},
      {"gray", 0xFF808080},
      {"green", 0xFF008000},
      {"MintCream", 0xFFF5FFFA},
      {"claNull", 0x00000000},
      {"LtGray", 0xFFC0C0C0},
      {"rebeccapurple", 0xFF663399},
      {"#F00", kDef},
      {"#GG0000FF", kDef},
      {"#FF0000FF00", kDef},
      {"", kDef},
      {"$", kDef},
      {"$1FFFFFFFF", kDef},
      {"X80FF0000", kDef},
      {"cla", kDef},
      {"notacolour", kDef},
      {"$GG", kDef},
  };
  for (const ColorCase& c : cases)
    EXPECT_EQ(IniTextToColor(c.Text, kDef), c.Expected) << '"' << c.Text << '"';
}

TEST(IniValues, ColourTextRoundTrip) {
  EXPECT_EQ(ColorToIniText(0xFFFF0000), "#FF0000FF");
  EXPECT_EQ(ColorToIniText(0xFF000000), "#000000FF");
  EXPECT_EQ(ColorToIniText(0x80ABCDEF), "#ABCDEF80");
  // Using ~c as the default makes a rejected text fail, since the default always differs from c.
  for (TAlphaColor c : {0u, 0xFFFFFFFFu, 0x01020304u, 0xFFFFA500u, 0x7F00FF00u})
    EXPECT_EQ(IniTextToColor(ColorToIniText(c), ~c), c);
}

TEST(IniValues, TrimRemovesControlCharactersAndBlanks) {
  // Both ends lose tabs, CR, LF, other control bytes and blanks, while the inner blank stays.
  EXPECT_EQ(std::string(TrimControl("\t a b \r\n\x01")), "a b");
  EXPECT_EQ(std::string(TrimControl("   ")), "");
}

}  // namespace
