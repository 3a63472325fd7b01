/*
 * Turns command-line text into the bytes sent to a pole display, converting UTF-8 to Windows-1250.
 * In raw mode, C-style escapes are decoded into single bytes, while the text between escapes is
 * still converted, run by run. In normal mode the texts are joined with CR LF. Bad escapes raise
 * ESendUsage so the user sees a usage error.
 */
#include "send_escapes.h"

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "send_options.h"

std::string DecodeRawEscapes(std::string_view text) {
  std::string out;
  // The pending run is flushed before each escape and at the end, so an escaped byte never passes
  // through the UTF-8 conversion.
  std::string literal;  // UTF-8 run converted as a whole, so multi-byte characters stay intact
  auto flush = [&] {
    out += Utf8ToCp1250(literal);
    literal.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      literal += c;
      continue;
    }
    flush();
    // A backslash as the last character has nothing to escape, so it is rejected instead of being
    // dropped silently.
    if (i + 1 >= text.size()) throw ESendUsage("--raw: lone backslash at the end of the text");
    char e = text[++i];
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'e':
        out += '\x1b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case '?':
        out += '?';
        break;
      case 'x': {
        int value = 0;
        int digits = 0;
        // Reads at most two hex digits, so "\x1b5" gives the byte 0x1B followed by the character
        // '5', and "\x4z" gives 0x04 followed by 'z'; the value is at most 255, so it fits in one
        // byte.
        while (digits < 2 && i + 1 < text.size() && HexDigitValue(text[i + 1]) >= 0) {
          value = value * 16 + HexDigitValue(text[++i]);
          ++digits;
        }
        if (digits == 0) throw ESendUsage("--raw: \\x needs one or two hex digits");
        out += static_cast<char>(value);
        break;
      }
      default:
        throw ESendUsage(std::string("--raw: unknown escape \\") + e +
                         " (known: \\a \\b \\e \\f \\n \\r \\t \\v \\0 \\\\ \\' \\\" \\? \\xHH)");
    }
  }
  flush();
  return out;
}

// In raw mode the texts are decoded and put back to back with no separator, so any line break must
// be written as an escape; an empty list gives an empty payload.
std::string BuildTextPayload(const std::vector<std::string>& texts, bool raw) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (raw) {
      out += DecodeRawEscapes(texts[i]);
    } else {
      // The separator is placed only between texts, so {"A","B"} gives "A\r\nB" with no trailing
      // line break.
      if (i > 0) out += "\r\n";
      out += Utf8ToCp1250(texts[i]);
    }
  }
  // A text without a line break is halved by the display ("Celkem 125,50 Kč" would become
  // "Celkem 1" / "25,50 Kč"); the CR LF keeps a single argument on line 1.
  if (!raw && texts.size() == 1) out += "\r\n";
  return out;
}
