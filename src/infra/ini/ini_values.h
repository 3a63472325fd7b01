#pragma once
// Typed value texts of ini files: Boolean words, colours and numbers. Independent of the
// process locale: real numbers always use "." and no thousands separator.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 32-bit colour, alpha in the top byte (0xAARRGGBB).
using TAlphaColor = uint32_t;

// "-1", "1", "true", "ano", "yes" -> true; "0", "false", "ne", "no", "not" -> false (trimmed,
// case ignored); anything else -> def.
bool IniTextToBool(std::string_view text, bool def);
// "1" / "0".
std::string BoolToIniText(bool value);

// "#RRGGBB", "#RRGGBBAA", "$AARRGGBB", "xAARRGGBB" or a CSS/X11 colour name (optionally
// with the "cla" prefix, case ignored); anything else -> def.
TAlphaColor IniTextToColor(std::string_view text, TAlphaColor def);
// "#RRGGBBAA", upper-case hexadecimal (opaque black is "#000000FF").
std::string ColorToIniText(TAlphaColor color);
// Looks a colour name up in the named-colour table (case ignored, no "cla" handling).
std::optional<TAlphaColor> LookupColorName(std::string_view name);

// Integer texts: optional blanks and sign, then decimal digits or "$" + hexadecimal digits;
// "0x"/"0X" counts as "$" when the text is longer than two characters. Hexadecimal values
// take the full 32 (64) bits, so "$FFFFFFFF" is -1. Anything else -> nullopt.
std::optional<int32_t> IniTextToInt(std::string_view text);
std::optional<int64_t> IniTextToInt64(std::string_view text);

// Real number with "." as decimal point, optional exponent, blanks around allowed; an empty
// text, a "," decimal point, trailing garbage, infinities and NaN -> nullopt.
std::optional<double> IniTextToFloat(std::string_view text);
// Shortest general form with up to 15 significant digits: 152.5 -> "152.5", 150 -> "150",
// 1e20 -> "1E20", 0.00001 -> "1E-5".
std::string FloatToIniText(double value);
