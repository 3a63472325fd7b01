/*
 * Prepares UTF-8 text for the display band. It decodes code points, drops controls other than CR
 * and LF as well as bidirectional and invisible format characters and noncharacters, and counts
 * user-perceived characters with a small table of marks and joiners. CleanShownText only filters.
 * ShownLines also splits lines and cuts each one. GraphemePrefixBytes measures the first
 * characters without filtering.
 */
#include "app/pole/shown_text.h"

namespace {

// Decodes one code point at i (advancing it); U+FFFD for a byte that starts no valid sequence.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four; a continuation byte or 0xF8 and above gives 0.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 1) {
    ++i;
    return b0;
  }
  // A broken or truncated sequence consumes only its lead byte, so the bytes after it are decoded
  // afresh.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 gives 0, below kMin[2] = 0x80), values above U+10FFFF and UTF-16
  // surrogates.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool In(char32_t c, char32_t lo, char32_t hi) {
  return c >= lo && c <= hi;
}

// CR and LF are kept for ShownLines to split at; (c & 0xFFFE) == 0xFFFE matches the last two code
// points of every plane, such as U+FFFE and U+1FFFF.
bool Dropped(char32_t c) {
  if (c == U'\r' || c == U'\n') return false;
  if (c < 0x20 || In(c, 0x7F, 0x9F)) return true;  // controls: boxes on screen
  // Bidirectional controls.
  if (c == 0x061C || c == 0x200E || c == 0x200F || In(c, 0x202A, 0x202E) || In(c, 0x2066, 0x2069))
    return true;
  // Invisible format characters (the joiners U+200C/U+200D stay: scripts and emoji need them).
  if (c == 0x00AD || c == 0x180E || c == 0x200B || In(c, 0x2060, 0x2064) || In(c, 0x206A, 0x206F) ||
      c == 0xFEFF || In(c, 0xFFF9, 0xFFFB) || c == 0xE0001 || In(c, 0xE0020, 0xE007F))
    return true;
  // Noncharacters.
  return In(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string CleanShownText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = NextCodePoint(utf8, i);
    if (Dropped(c)) continue;
    // A U+FFFD decoded from bad bytes is written in its three-byte form, while a U+FFFD already in
    // the input and every other kept code point are copied byte for byte.
    if (c == 0xFFFD && !(i - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
      AppendUtf8(out, c);
    else
      out.append(utf8, start, i - start);
  }
  return out;
}

std::string ShownLines(std::string_view utf8, size_t maxLineChars) {
  std::string out;
  size_t chars = 0;       // user-perceived characters of the current line
  bool lineStart = true;  // nothing of the current line kept yet
  bool joined = false;    // the last code point was a zero-width joiner
  bool afterCr = false;   // the last kept code point was a CR (a LF after it ends no line)
  bool full = false;      // the current line has its maxLineChars; the rest is skipped
  auto newLine = [&] {
    out += "\r\n";
    chars = 0;
    lineStart = true;
    joined = false;
    full = false;
  };
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = NextCodePoint(utf8, i);
    if (Dropped(c)) continue;
    if (c == U'\r') {
      newLine();
      afterCr = true;
      continue;
    }
    if (c == U'\n') {
      if (!afterCr) newLine();
      afterCr = false;
      continue;
    }
    afterCr = false;
    if (full) continue;
    // A mark, or whatever follows a zero-width joiner, joins the previous character and is not
    // counted; at the start of a line even a mark counts as a character.
    const bool extends = !lineStart && (joined || ExtendsGrapheme(c));
    if (!extends) {
      // The first character past the limit sets full, and the line is skipped up to the next
      // break: with maxLineChars 2, "abc\r\nd" gives "ab\r\nd".
      if (chars == maxLineChars) {
        full = true;
        continue;
      }
      ++chars;
    }
    lineStart = false;
    joined = c == 0x200D;
    if (c == 0xFFFD && !(i - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
      AppendUtf8(out, c);
    else
      out.append(utf8, start, i - start);
  }
  return out;
}

bool ExtendsGrapheme(char32_t c) {
  return In(c, 0x0300, 0x036F) || In(c, 0x0483, 0x0489) || In(c, 0x0591, 0x05BD) || c == 0x05BF ||
         In(c, 0x05C1, 0x05C2) || In(c, 0x05C4, 0x05C5) || c == 0x05C7 || In(c, 0x0610, 0x061A) ||
         In(c, 0x064B, 0x065F) || c == 0x0670 || In(c, 0x06D6, 0x06DC) || In(c, 0x06DF, 0x06E4) ||
         In(c, 0x06E7, 0x06E8) || In(c, 0x06EA, 0x06ED) || In(c, 0x0900, 0x0903) ||
         In(c, 0x093A, 0x094F) || In(c, 0x0E31, 0x0E3A) || In(c, 0x0E47, 0x0E4E) ||
         In(c, 0x1AB0, 0x1AFF) || In(c, 0x1DC0, 0x1DFF) || c == 0x200C || c == 0x200D ||
         In(c, 0x20D0, 0x20FF) || In(c, 0x3099, 0x309A) || In(c, 0xFE00, 0xFE0F) ||
         In(c, 0xFE20, 0xFE2F) || In(c, 0x1F3FB, 0x1F3FF) || In(c, 0xE0100, 0xE01EF);
}

size_t GraphemePrefixBytes(std::string_view utf8, size_t maxChars) {
  size_t i = 0, chars = 0;
  bool joined = false;  // the last code point was a zero-width joiner
  while (i < utf8.size()) {
    size_t next = i;
    const char32_t c = NextCodePoint(utf8, next);
    // With i > 0, the first code point always starts a character. With maxChars 1, "e", U+0301,
    // "x" stops at byte 3: the accent extends the "e", and "x" would be a second character.
    const bool extends = i > 0 && (joined || ExtendsGrapheme(c));
    if (!extends) {
      if (chars == maxChars) break;
      ++chars;
    }
    joined = c == 0x200D;
    i = next;
  }
  return i;
}
