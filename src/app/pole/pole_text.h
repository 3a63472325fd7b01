#pragma once
// Plain pole-display text: the control sequences of common two-line customer pole displays
// turned into the display band's two lines.
#include <cstddef>
#include <string>
#include <string_view>

struct TPoleTextLines {
  std::string Line1;  // UTF-8
  std::string Line2;  // UTF-8
  bool operator==(const TPoleTextLines&) const = default;
};

// Decodes a payload (Windows-1250 bytes) by the pole-display rules: ESC "@", VT, EOT, CR CR,
// CR LF, CR, LF, otherwise halves. Character positions count UTF-16 code units. CR and LF are
// already removed from both lines.
TPoleTextLines DecodePoleText(std::string_view payload);
// The same, each line as the screen shows it (CleanShownText) and cut to maxLineChars
// characters: what lies past the cut is never converted.
TPoleTextLines DecodePoleText(std::string_view payload, size_t maxLineChars);

// The band text for the decoded lines: line 1, CR LF, line 2.
std::string PoleTextDisplayText(const TPoleTextLines& lines);

// Text helpers of the pole rules, on UTF-16 text.
namespace pole_text {
// Field k (from 1) of s split at sep; empty when there are fewer fields.
std::u16string Field(std::u16string_view s, std::u16string_view sep, int k);
// The part behind the last sep; the whole text when sep does not occur.
std::u16string AfterLast(std::u16string_view s, std::u16string_view sep);
}  // namespace pole_text
