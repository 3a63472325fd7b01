/*
 * Runs table cases through the small text helpers and compares each result with the expected one,
 * printing the input when a check fails. The helpers covered are trimming control characters, hex
 * digits and byte dumps, splitting a Content-Type header, colour hex text, and host:port splitting
 * with bracketed IPv6 literals.
 */
#include "infra/text/text_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextUtil, Trims) {
  struct Case {
    // Each row holds the input trimmed on both sides, on the left only and on the right only. NUL,
    // tab, CR, LF, 0x01, 0x1F and space are trimmed, while '!' and the bytes of a UTF-8 sequence
    // stay.
    std::string_view text, both, left, right;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"a", "a", "a", "a"},
      {" \t\r\n a b \x01\x1f", "a b", "a b \x01\x1f", " \t\r\n a b"},
      {"\x20x\x21", "x!", "x!", " x!"},  // 33 is no blank
      {std::string_view("\0z\0", 3), "z", std::string_view("z\0", 2), std::string_view("\0z", 2)},
      {"\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // UTF-8 bytes stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimControl(c.text), c.both) << c.text;
    EXPECT_EQ(TrimControlLeft(c.text), c.left) << c.text;
    EXPECT_EQ(TrimControlRight(c.text), c.right) << c.text;
  }
}

TEST(TextUtil, HexDigits) {
  const std::string digits = "0123456789abcdefABCDEF";
  // Uppercase digits sit at indexes 16 and up, so subtracting 6 maps them onto the lowercase
  // values; index 20 ('E') gives 14.
  for (size_t i = 0; i < digits.size(); ++i)
    EXPECT_EQ(HexDigitValue(digits[i]), static_cast<int>(i < 16 ? i : i - 6)) << digits[i];
  // These are the neighbours of each digit range plus a byte above 0x7F, which is negative where
  // char is signed; every one must give -1.
  for (char c : std::string("gG/:@`x -\xff")) EXPECT_EQ(HexDigitValue(c), -1) << c;
  EXPECT_TRUE(IsHexDigit('F'));
  EXPECT_FALSE(IsHexDigit('g'));
  for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(HexDigitValue(HexDigitChar(v)), static_cast<int>(v));
  // 0x1A keeps only its low nibble 0xA, which is written as uppercase 'A'.
  EXPECT_EQ(HexDigitChar(0x1A), 'A');  // only the low four bits

  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  // Each byte becomes two uppercase digits with a leading zero, and the separator goes only
  // between bytes. One byte therefore has no separator, and zero bytes give an empty string.
  EXPECT_EQ(HexText(bytes, 4), "000FA5FF");
  EXPECT_EQ(HexText(bytes, 4, ':'), "00:0F:A5:FF");
  EXPECT_EQ(HexText(bytes, 1, ':'), "00");
  EXPECT_EQ(HexText(bytes, 0, ':'), "");
}

TEST(TextUtil, ContentTypeSplit) {
  struct Case {
    // The header is cut at ';' and empty parts are dropped. The charset parameter is matched in
    // any case, has its quotes removed only when there are two of them, and is taken out. The
    // remaining parameters are joined again with "; ".
    std::string_view header, type, charset;
  } cases[] = {
      {"application/xml; charset=utf-8", "application/xml", "utf-8"},
      {"application/xml ; q=1; Charset=UTF-8", "application/xml; q=1", "UTF-8"},
      {"application/xml;charset=\"utf-8\"", "application/xml", "utf-8"},
      {"application/xml; charset=\"", "application/xml", "\""},  // a lone quote stays
      {"text/plain;;  ; v=2", "text/plain; v=2", ""},
      {"charset=utf-8", "charset=utf-8", ""},  // the first part is always the type
      {"", "", ""},
      {" application/xml \t", "application/xml", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start as "old" so the cases show that every call overwrites them, also with
    // empty text.
    std::string type = "old", charset = "old";
    SplitContentType(c.header, type, charset);
    EXPECT_EQ(type, c.type) << c.header;
    EXPECT_EQ(charset, c.charset) << c.header;
  }
}

TEST(TextUtil, ColourTexts) {
  struct Case {
    // The value is ARGB. The top byte is alpha: #RRGGBB leaves it out and #RRGGBBAA moves it to
    // the end, so 0x40DCDCDC gives #DCDCDC and #DCDCDC40.
    uint32_t argb;
    std::string_view rgb, rgba;
  } cases[] = {
      {0xFFF0A01B, "#F0A01B", "#F0A01BFF"},
      {0x00000000, "#000000", "#00000000"},
      {0x40DCDCDC, "#DCDCDC", "#DCDCDC40"},
      {0xFF0000FF, "#0000FF", "#0000FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorHexText(c.argb, false), c.rgb);
    EXPECT_EQ(ColorHexText(c.argb, true), c.rgba);
  }
}

TEST(TextUtil, HostPortSplit) {
  using E = THostPortSplit::TError;
  struct Case {
    std::string_view text;
    E error;
    std::string_view host, port;
    bool hasPort, bareColons;
  } cases[] = {
      {"pos2", E::hpsOk, "pos2", "", false, false},
      {"pos2:9110", E::hpsOk, "pos2", "9110", true, false},
      {"127.0.0.1:", E::hpsOk, "127.0.0.1", "", true, false},
      {":9110", E::hpsOk, "", "9110", true, false},
      {"[::1]", E::hpsOk, "::1", "", false, false},
      {"[::1]:514", E::hpsOk, "::1", "514", true, false},
      {"[fe80::1%eth0]:1", E::hpsOk, "fe80::1%eth0", "1", true, false},
      {"::1", E::hpsOk, "::1", "", false, true},
      {"a:b:c", E::hpsOk, "a:b:c", "", false, true},
      {"[::1", E::hpsNoClosingBracket, "::1", "", false, false},
      {"[::1]x", E::hpsTextAfterBracket, "::1", "", false, false},
      {"", E::hpsOk, "", "", false, false},
  };
  for (const auto& c : cases) {
    const THostPortSplit s = SplitHostPort(c.text);
    EXPECT_EQ(s.Error, c.error) << c.text;
    EXPECT_EQ(s.Host, c.host) << c.text;
    EXPECT_EQ(s.Port, c.port) << c.text;
    EXPECT_EQ(s.HasPort, c.hasPort) << c.text;
    EXPECT_EQ(s.IsBareColons, c.bareColons) << c.text;
  }
}

}  // namespace
