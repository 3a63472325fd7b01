#pragma once
// Numbers of a sale as the customer reads them, in the display language's style: Czech,
// Slovak and Polish with a decimal comma and no-break spaces between thousands (the default),
// German "1.234,50", English "1,234.50".
#include <string>
#include <string_view>

// U+00A0 in UTF-8: keeps "1 234,50 Kč" on one line.
inline constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// The style of the display's language ("cs", "en", "de", "sk", "pl"; anything else: Czech).
// Set once at start-up, before any sale is read; the number texts below follow it.
void SetSaleNumberStyle(std::string_view language);

// "1 234,50", "-0,25": two decimals, half away from zero on the value's 15 significant digits
// (so 1.005 is "1,01", as the register printed it). Not finite: empty.
std::string FormatMoneyNumber(double value);
// Whole and fraction digits ("1234567", "50") in the display language's style: "1 234 567,50".
std::string FormatMoneyDigits(const std::string& whole, const std::string& fraction);
// Money text with its symbol after a no-break space; an empty symbol gives the number alone.
std::string FormatMoney(double value, std::string_view symbol);
// "3", "1,5", "0,125": up to 8 decimals, no trailing zeros. Not finite: empty.
std::string FormatQuantity(double value);
