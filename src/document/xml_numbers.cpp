/*
 * Converts between number texts and doubles without regard to the process locale, using one
 * lenient reader and two independent writers; both writers give "0" for a non-finite value.
 */
#include "document/xml_numbers.h"

#include <charconv>
#include <cmath>

#include "document/xml_text.h"
#include "infra/text/text_util.h"

bool TryParseLenientFloat(std::string_view text, double& value) {
  std::string_view t = TrimControl(text);
  // Only these two characters go, so "--5" reads as 5 and "---5" as -5.
  if (t.substr(0, 2) == "--") t.remove_prefix(2);
  std::string s(t);
  // " 1,25 " reads as 1.25, while "1,2,3" becomes "1.2.3" and fails the shape check below.
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.empty() || s == ".") return false;
  // Shape check: [sign] digits [. digits] [e [sign] digits], at least one mantissa digit.
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t mant = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  }
  if (mant == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != s.size()) return false;
  // from_chars refuses a leading '+', so it is stepped over here; a '-' is left for from_chars to
  // read.
  const char* b = s.data() + (s[0] == '+' ? 1 : 0);
  double v = 0;
  const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
  // Out-of-range text such as "1e999" makes from_chars report an error, so it is refused and never
  // read as infinity.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string FormatFloatAuto8(double value) {
  if (!std::isfinite(value)) return "0";
  // to_chars ignores the process locale: "." whatever LC_NUMERIC says.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 8);
  std::string s(buf, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // -1e-9 rounds to "-0.00000000", the trimming leaves "-0", and it is written as "0".
  if (s == "-0") s = "0";
  return s;
}

std::string FormatFloatGeneral15(double value) {
  // Zero returns early, so a negative zero is written as "0" too.
  if (!std::isfinite(value) || value == 0) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // 1e-06 -> 1E-6, 1e+20 -> 1E20
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  std::string sign;
  // to_chars gives the exponent a sign and at least two digits; the '+' is dropped, and leading
  // zeros are stripped down to one digit, so 1.5e-07 ends as "1.5E-7".
  if (exp[0] == '+' || exp[0] == '-') {
    if (exp[0] == '-') sign = "-";
    exp.erase(0, 1);
  }
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mant + "E" + sign + exp;
}
