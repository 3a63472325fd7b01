#pragma once
// What may reach the customer's screen. Text from the register is cleaned of characters that
// show nothing or make the screen say something else than the log: bidirectional controls
// (a right-to-left override turns "00,05" into "50,00" on screen), other invisible format
// characters, noncharacters, and control characters other than the line breaks. Lines are cut
// by user-perceived character, so an accent stays with its letter.
#include <cstddef>
#include <string>
#include <string_view>

// Longest line handed to the screen, in characters: far beyond what any band or panel shows
// (the rest is clipped anyway), but a 30-MB line from a request body would keep the window
// busy laying it out for seconds.
inline constexpr size_t kMaxShownLineChars = 1000;

// The UTF-8 text without the characters above; CR and LF stay. Bytes that are no UTF-8 become
// U+FFFD.
std::string CleanShownText(std::string_view utf8);

// The text as the screen gets it: cleaned (CleanShownText), every line break made CR LF and
// every line cut to maxLineChars user-perceived characters. One pass without copies of the
// whole text: what is cut is only read, so a line of megabytes costs no more than its cut.
std::string ShownLines(std::string_view utf8, size_t maxLineChars = kMaxShownLineChars);

// Whether the code point continues the character before it (combining marks, variation
// selectors, emoji modifiers, zero-width joiner): a close approximation of the grapheme rules
// that covers the scripts a till prints.
bool ExtendsGrapheme(char32_t c);

// The byte length of the first maxChars user-perceived characters of a UTF-8 line.
size_t GraphemePrefixBytes(std::string_view utf8, size_t maxChars);
