/*
 * Converts text between UTF-8, UTF-16 and Windows-1250, and maps letter case. Every conversion
 * decodes UTF-8 with NextCodePoint, which turns malformed input into U+FFFD and steps one byte,
 * and encodes with AppendUtf8. Windows-1250 uses a 128-entry table for bytes 0x80..0xFF, indexed
 * in one direction and searched in the other. Case mapping works per code point on fixed ranges
 * and goes through MapText, so invalid input comes out as replacement characters.
 */
#include "infra/text/code_page.h"

#include <array>
#include <cstdint>

namespace {

// Entry i is the character for byte 0x80 + i; bytes below 0x80 are ASCII and not in the table.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Decodes one code point at pos and advances pos; invalid input yields U+FFFD and moves
// on by one byte.
char32_t NextCodePoint(std::string_view s, size_t& pos, bool* valid = nullptr) {
  // The caller must ensure pos < s.size().
  const auto b0 = static_cast<unsigned char>(s[pos]);
  auto fail = [&]() -> char32_t {
    ++pos;
    if (valid) *valid = false;
    return 0xFFFD;
  };
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  // The lead byte's high bits fix the length and its low bits start the code point. Continuation
  // bytes 0x80..0xBF and bytes 0xF8..0xFF reach the final else and fail.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return fail();
  }
  // A sequence cut off by the end of the text fails here instead of reading past it.
  if (pos + len > s.size()) return fail();
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    // Failing steps one byte only: E2 82 41 gives U+FFFD, U+FFFD, then 'A'.
    if ((b & 0xC0) != 0x80) return fail();
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: C0 80 decodes to 0 with len 2 and fails as overlong, so each code point has a single
  // accepted encoding.
  const bool overlong =
      (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
  pos += len;
  return cp;
}

char32_t LowerCp(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Latin-1 capitals 0xC0..0xDE, except 0xD7, are 32 below their small letters.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    // In this block, pairs are mostly even upper and odd lower. Within 0x139..0x148 and
    // 0x179..0x17E they are odd upper, even lower: U+0141 lowers to U+0142, U+0104 to U+0105.
    // 0x138, 0x149 and 0x17F stay as they are.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // Cyrillic 0x410..0x42F lower by +32, while 0x400..0x40F lower by +80 into 0x450..0x45F.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// Mirror of LowerCp, but not its exact inverse: U+0130 lowers to 'i', and 'i' uppers to 'I'.
char32_t UpperCp(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  // U+03C2 is left out, so it stays as it is.
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// Applies f to each decoded code point and re-encodes it. The output may be longer or shorter than
// the input, and invalid bytes become U+FFFD.
template <typename F>
std::string MapText(std::string_view text, F f) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) AppendUtf8(out, f(NextCodePoint(text, pos)));
  return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Out-of-range values are replaced, so the output is always well-formed. Example: U+00E9 gives
  // C3 A9.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  std::string out;
  // Reserves 1.25 bytes per input byte; the string grows past that if needed, up to 3 bytes per
  // high byte.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out += ch;
    else
      AppendUtf8(out, kCp1250High[b - 0x80]);
  }
  return out;
}

std::string Utf8ToCp1250(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = NextCodePoint(text, pos);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Linear search over all 128 entries. U+FFFD from invalid input is not in the table and
    // becomes '?'.
    char mapped = '?';
    for (size_t i = 0; i < kCp1250High.size(); ++i) {
      if (kCp1250High[i] == cp) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // No code point takes more UTF-16 units than UTF-8 bytes, so text.size() is always enough.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = NextCodePoint(text, pos);
    // Example: U+1F600 gives v = 0xF600, high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 +
    // 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate. Any other
    // surrogate becomes U+FFFD alone, and the following unit is read on its own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view text) {
  const std::u16string u = Utf8ToUtf16(text);
  std::string out;
  out.reserve(u.size() * 2);
  for (char16_t c : u) {
    // Low byte first.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string u;
  u.reserve(bytes.size() / 2);
  // A trailing odd byte is ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return Utf16ToUtf8(u);
}

size_t Utf16Length(std::string_view text) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) n += NextCodePoint(text, pos) >= 0x10000 ? 2 : 1;
  return n;
}

bool IsValidUtf8(std::string_view bytes) {
  bool valid = true;
  size_t pos = 0;
  while (pos < bytes.size() && valid) NextCodePoint(bytes, pos, &valid);
  return valid;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Only A..Z are folded; bytes from 0x80 up must match exactly.
bool AsciiIEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string TextLower(std::string_view text) {
  return MapText(text, LowerCp);
}
std::string TextUpper(std::string_view text) {
  return MapText(text, UpperCp);
}
bool TextIEquals(std::string_view a, std::string_view b) {
  // Compares fully lowered copies, so the byte lengths may differ: U+0130, two bytes, matches "i".
  return TextLower(a) == TextLower(b);
}
