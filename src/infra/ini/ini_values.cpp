/*
 * Converts the typed values of ini files between their stored text and C++ values: Booleans,
 * colours, 32- and 64-bit integers and reals. Each parser either returns a value or reports no
 * match, through nullopt or by returning the caller's default, so callers can fall back to a
 * default. Numbers go through from_chars and to_chars, which do not depend on the process locale.
 */
#include "infra/ini/ini_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

// Hexadecimal digits only, at most maxDigits of them.
std::optional<uint64_t> ParseHex(std::string_view digits, size_t maxDigits) {
  // The length cap keeps the value within 64 bits, and within 32 bits when maxDigits is 8. Every
  // character is checked first, so the from_chars result needs no test.
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  for (char c : digits)
    if (!IsHexDigit(c)) return std::nullopt;
  uint64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return value;
}

template <typename TInt>
std::optional<TInt> ParseIniInt(std::string_view text) {
  using TUnsigned = std::make_unsigned_t<TInt>;
  std::string s(text);
  // "0x" counts only as the very first two characters, and it is rewritten to "$" so the
  // hexadecimal branch below handles both forms.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.replace(0, 2, "$");
  std::string_view v = s;
  // Leading blanks are allowed, trailing ones are not.
  v = TrimControlLeft(v);
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return std::nullopt;
  if (v[0] == '$') {
    // Two digits per byte: at most 8 hexadecimal digits for int32_t and 16 for int64_t.
    auto hex = ParseHex(v.substr(1), sizeof(TInt) * 2);
    if (!hex) return std::nullopt;
    TUnsigned u = static_cast<TUnsigned>(*hex);
    // Negation wraps in the unsigned type, so "-$1" gives all bits set, which is -1 after the
    // cast.
    if (negative) u = static_cast<TUnsigned>(0) - u;
    return static_cast<TInt>(u);
  }
  for (char c : v)
    if (c < '0' || c > '9') return std::nullopt;
  // Parse with the sign so that the most negative value fits.
  std::string withSign = (negative ? "-" : "") + std::string(v);
  TInt value = 0;
  // A value outside the type's range gives an error code here, so "2147483648" for int32_t yields
  // nullopt.
  auto [end, ec] = std::from_chars(withSign.data(), withSign.data() + withSign.size(), value);
  if (ec != std::errc() || end != withSign.data() + withSign.size()) return std::nullopt;
  return value;
}

}  // namespace

bool IniTextToBool(std::string_view text, bool def) {
  const std::string t = AsciiLower(TrimControl(text));
  if (t == "-1" || t == "1" || t == "true" || t == "ano" || t == "yes") return true;
  if (t == "0" || t == "false" || t == "ne" || t == "no" || t == "not") return false;
  return def;
}

std::string BoolToIniText(bool value) {
  return value ? "1" : "0";
}

TAlphaColor IniTextToColor(std::string_view text, TAlphaColor def) {
  std::string_view t = TrimControl(text);
  if (t.empty()) return def;
  if (t[0] == '#') {
    std::string hex(t.substr(1));
    // With no alpha given, the colour is opaque: "#102030" is read as "#102030FF".
    if (hex.size() == 6) hex += "FF";
    if (hex.size() != 8) return def;
    auto rgba = ParseHex(hex, 8);
    if (!rgba) return def;
    const uint32_t v = static_cast<uint32_t>(*rgba);
    // Moves the alpha byte from the bottom to the top. For example, "#FF000080" becomes
    // 0x80FF0000.
    return (v >> 8) | (v << 24);  // RRGGBBAA -> AARRGGBB
  }
  // These forms are already in AARRGGBB order and are taken as they are.
  if (t[0] == '$' || t[0] == 'x') {
    auto argb = ParseHex(t.substr(1), 8);
    return argb ? static_cast<TAlphaColor>(*argb) : def;
  }
  if (auto named = LookupColorName(t)) return *named;
  // "claRed" is looked up as "Red" only after the whole text failed as a name.
  if (t.size() > 3 && AsciiIEquals(t.substr(0, 3), "cla")) {
    if (auto named = LookupColorName(t.substr(3))) return *named;
  }
  return def;
}

std::string ColorToIniText(TAlphaColor color) {
  return ColorHexText(color, true);
}

std::optional<int32_t> IniTextToInt(std::string_view text) {
  return ParseIniInt<int32_t>(text);
}

std::optional<int64_t> IniTextToInt64(std::string_view text) {
  return ParseIniInt<int64_t>(text);
}

std::optional<double> IniTextToFloat(std::string_view text) {
  std::string_view t = TrimControl(text);
  if (t.empty()) return std::nullopt;
  // from_chars does not accept a leading "+", so it is removed here, and a second sign after it is
  // rejected.
  if (t[0] == '+') {
    t.remove_prefix(1);
    if (t.empty() || t[0] == '-' || t[0] == '+') return std::nullopt;
  }
  // from_chars is locale-independent: "." is the only decimal point.
  double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  // from_chars does accept "inf" and "nan", so they are rejected here.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FloatToIniText(double value) {
  // Non-finite values get fixed words, because to_chars would spell them differently.
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, end);
  // C style "1e+20" / "1e-05" -> "1E20" / "1E-5".
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string_view exp = std::string_view(s).substr(e + 1);
  bool negative = false;
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    negative = exp[0] == '-';
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  return mantissa + "E" + (negative ? "-" : "") + std::string(exp);
}
