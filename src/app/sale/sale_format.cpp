#include "app/sale/sale_format.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

struct TNumberStyle {
  std::string_view Group;  // between thousands
  char Decimal;
};
constexpr TNumberStyle kStyles[] = {
    {kNoBreakSpace, ','},  // cs, sk, pl
    {".", ','},            // de
    {",", '.'},            // en
};
// Read by the readers on the network threads: set before they start.
std::atomic<int> gStyle{0};

const TNumberStyle& Style() {
  return kStyles[gStyle.load(std::memory_order_relaxed)];
}

// The decimal digits of |value| rounded to `decimals` places, split at the point, from its
// shortest 15-significant-digit form so that binary noise (1.005 = 1.00499…) does not round
// the wrong way.
bool DecimalParts(double value, int decimals, std::string& intPart, std::string& fracPart) {
  if (!std::isfinite(value)) return false;
  const double mag = std::fabs(value);
  char buf[400];
  if (mag >= 1e15) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, mag);  // beyond 15 digits: as printed
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", mag);
    std::string s = buf;
    if (s.find('e') != std::string::npos) {  // tiny values: fixed form is exact enough
      std::snprintf(buf, sizeof buf, "%.*f", decimals + 2, mag);
      s = buf;
    }
    const size_t dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    const bool roundUp =
        fp.size() > static_cast<size_t>(decimals) && fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals), '0');
    std::string digits = ip + fp;
    if (roundUp) {
      size_t i = digits.size();
      while (i > 0) {
        --i;
        if (digits[i] == '9') {
          digits[i] = '0';
        } else {
          ++digits[i];
          break;
        }
        if (i == 0) digits.insert(digits.begin(), '1');
      }
    }
    const size_t split = digits.size() - static_cast<size_t>(decimals);
    intPart = digits.substr(0, split);
    fracPart = digits.substr(split);
    return true;
  }
  std::string s = buf;
  const size_t dot = s.find('.');
  intPart = dot == std::string::npos ? s : s.substr(0, dot);
  fracPart = dot == std::string::npos ? "" : s.substr(dot + 1);
  return true;
}

std::string GroupThousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += Style().Group;
    out += digits[i];
  }
  return out;
}

bool AllZero(const std::string& a, const std::string& b) {
  return a.find_first_not_of('0') == std::string::npos &&
         b.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::string FormatMoneyDigits(const std::string& whole, const std::string& fraction) {
  return GroupThousands(whole) + Style().Decimal + fraction;
}

void SetSaleNumberStyle(std::string_view language) {
  gStyle.store(language == "de" ? 1 : language == "en" ? 2 : 0, std::memory_order_relaxed);
}

std::string FormatMoneyNumber(double value) {
  std::string ip, fp;
  if (!DecimalParts(value, 2, ip, fp)) return {};
  // A value that rounds to zero has no sign: "-0,00" reads as an error.
  const bool negative = value < 0 && !AllZero(ip, fp);
  return (negative ? "-" : "") + GroupThousands(ip) + Style().Decimal + fp;
}

std::string FormatMoney(double value, std::string_view symbol) {
  std::string s = FormatMoneyNumber(value);
  if (s.empty() || symbol.empty()) return s;
  s += kNoBreakSpace;
  s += symbol;
  return s;
}

std::string FormatQuantity(double value) {
  std::string ip, fp;
  if (!DecimalParts(value, 8, ip, fp)) return {};
  while (!fp.empty() && fp.back() == '0') fp.pop_back();
  const bool negative = value < 0 && !AllZero(ip, fp);
  std::string out = negative ? "-" : "";
  out += GroupThousands(ip);
  if (!fp.empty()) out += Style().Decimal + fp;
  return out;
}
