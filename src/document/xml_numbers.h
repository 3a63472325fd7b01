#pragma once
// Number texts of the item and receipt records ("." as decimal separator, locale-free).
#include <string>
#include <string_view>

// Lenient read: trims blanks/control characters, drops a leading "--", turns "," into ".",
// refuses "." alone, then a plain decimal number (optional sign and exponent).
bool TryParseLenientFloat(std::string_view text, double& value);
// Fixed-point with 8 decimals, trailing zeros and separator removed: 2 -> "2", 1.5 -> "1.5".
std::string FormatFloatAuto8(double value);
// General format, up to 15 significant digits: 0 -> "0", 17.36 -> "17.36", 1e-6 -> "1E-6".
std::string FormatFloatGeneral15(double value);
