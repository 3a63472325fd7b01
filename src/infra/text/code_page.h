#pragma once
// Text conversions. Inside the program every text is UTF-8 in a std::string; bytes on the
// wire or on disk in the single-byte code page are Windows-1250 (the code page of the
// systems the display was made for), and "characters" in counts and positions are UTF-16
// code units, as the cash registers count them.
#include <string>
#include <string_view>

// Windows-1250 bytes -> UTF-8. Every byte maps to a character (the five unassigned bytes
// map to the control characters of the same number, as Windows does).
std::string Cp1250ToUtf8(std::string_view bytes);
// UTF-8 -> Windows-1250 bytes; characters the code page lacks become '?'.
std::string Utf8ToCp1250(std::string_view text);

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences decode to U+FFFD, lone surrogates encode as
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 little-endian byte strings (no byte order mark).
std::string Utf8ToUtf16LeBytes(std::string_view text);
std::string Utf16LeBytesToUtf8(std::string_view bytes);

// Appends one code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Number of UTF-16 code units of a UTF-8 text.
size_t Utf16Length(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// ASCII-only case helpers (locale-independent).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool AsciiIEquals(std::string_view a, std::string_view b);

// Unicode-aware case folding for the letters the display meets (Latin, Latin-1, Latin
// Extended-A, Greek, Cyrillic); other characters stay as they are.
std::string TextLower(std::string_view text);
std::string TextUpper(std::string_view text);
bool TextIEquals(std::string_view a, std::string_view b);
