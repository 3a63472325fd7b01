/*
 * Checks international bank account numbers the way a payment code's reader would, after
 * NormaliseIban has brought typed text into plain form. IbanProblem goes from characters, country
 * code and check digits to the registry length and the mod-97 sum, and returns the first problem
 * as text. MaskedIban and IbanLastFour only shape an account for display.
 */
#include "app/payment/iban.h"

#include <cstdint>

namespace {

struct TIbanCountry {
  // Holds two letters plus the terminator, so the string_view comparison below matches the code as
  // a C string.
  char Code[3];
  uint8_t Length;
};

// Lengths of the IBAN registry; an account of another country cannot be checked, so it is
// refused rather than put into a code a bank app rejects.
constexpr TIbanCountry kCountries[] = {
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
    {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24},
    {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18},
    {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27},
    {"GT", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27},
    {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20},
    {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20}, {"MR", 27},
    {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24}, {"PL", 28},
    {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33}, {"SA", 24}, {"SC", 31},
    {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"SO", 23}, {"ST", 25}, {"SV", 28},
    {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20}, {"YE", 30},
};

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string NormaliseIban(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c == ' ' || c == '\t') continue;
    // Only blanks and tabs are removed, and only ASCII letters are upper-cased. Any other
    // character stays, so that IbanProblem reports it.
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string IbanProblem(std::string_view iban) {
  if (iban.empty()) return "no account given";
  for (char c : iban)
    if (!IsUpper(c) && !IsDigit(c)) return "an IBAN holds only letters and digits";
  if (iban.size() < 4 || !IsUpper(iban[0]) || !IsUpper(iban[1]))
    return "an IBAN starts with a two-letter country code";
  if (!IsDigit(iban[2]) || !IsDigit(iban[3]))
    return "an IBAN has two check digits after the country code";
  const TIbanCountry* country = nullptr;
  for (const auto& c : kCountries)
    if (iban.substr(0, 2) == c.Code) country = &c;
  if (!country) return "unknown IBAN country " + std::string(iban.substr(0, 2));
  if (iban.size() != country->Length)
    return "an IBAN of " + std::string(country->Code) + " has " + std::to_string(country->Length) +
           " characters, this one " + std::to_string(iban.size());
  // Mod-97 over the account with its first four characters moved to the end, letters as 10..35.
  unsigned rest = 0;
  auto add = [&rest](char c) {
    if (IsDigit(c)) {
      // Digits are added as one decimal digit, letters as two (A is 10, Z is 35). Because rest
      // stays below 97, rest*100+35 never overflows. For example, rest 50 followed by 'A' gives
      // 5010 % 97 = 63. A valid account leaves exactly 1.
      rest = (rest * 10 + static_cast<unsigned>(c - '0')) % 97;
    } else {
      const unsigned v = static_cast<unsigned>(c - 'A') + 10;
      rest = (rest * 100 + v) % 97;
    }
  };
  for (char c : iban.substr(4)) add(c);
  for (char c : iban.substr(0, 4)) add(c);
  if (rest != 1) return "the IBAN's check digits do not match (mistyped?)";
  return {};
}

std::string IbanLastFour(std::string_view iban) {
  // Text of four characters or fewer comes back unchanged; empty stays empty.
  return std::string(iban.size() > 4 ? iban.substr(iban.size() - 4) : iban);
}

std::string MaskedIban(std::string_view iban) {
  std::string out;
  const size_t keep = iban.size() > 4 ? iban.size() - 4 : 0;
  for (size_t i = 0; i < iban.size(); ++i) {
    // A blank goes before every fourth input character. The bullet is several UTF-8 bytes, so
    // grouping counts account characters, not output bytes. "ABCD1234" becomes "•••• 1234", and an
    // account of four characters or fewer is shown whole.
    if (i > 0 && i % 4 == 0) out += ' ';
    if (i < keep)
      out += "\u2022";
    else
      out += iban[i];
  }
  return out;
}
