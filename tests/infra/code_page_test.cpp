/*
 * Tests text conversions between UTF-8 and CP1250, the UTF-16 helpers, UTF-8 validation and case
 * folding. CP1250 is one byte per character, so for this text the byte count equals the UTF-16
 * length.
 */
#include "infra/text/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

TEST(CodePage, Cp1250RoundTripOfCzechText) {
  const std::string czech = "Čaj žluťoučký kůň úpěl ďábelské ódy €";
  const std::string bytes = Utf8ToCp1250(czech);
  EXPECT_EQ(bytes.size(), Utf16Length(czech));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC8);  // Č
  EXPECT_EQ(Cp1250ToUtf8(bytes), czech);
}

// All 256 bytes survive the round trip, including those with no assigned character, so those must
// map to something that converts back.
TEST(CodePage, EveryCp1250ByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
}

// A character CP1250 lacks becomes a single '?'.
TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1250("a\xE6\x97\xA5z"), "a?z");  // a CJK character
}

TEST(CodePage, Utf16Conversions) {
  // Each UTF-16 unit is written low byte first.
  EXPECT_EQ(Utf8ToUtf16LeBytes("A\xC4\x8C"), std::string("A\0\x0C\x01", 4));
  EXPECT_EQ(Utf16LeBytesToUtf8(std::string("A\0\x0C\x01", 4)), "A\xC4\x8C");
  // A four-byte UTF-8 character lies outside the BMP, so it counts as two UTF-16 units and must
  // survive the round trip through a surrogate pair.
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u);  // outside the BMP: a surrogate pair
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80x")), "\xF0\x9F\x98\x80x");
}

TEST(CodePage, InvalidUtf8) {
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
  EXPECT_TRUE(IsValidUtf8("Čaj"));
  // An invalid byte becomes one U+FFFD in UTF-16.
  EXPECT_EQ(Utf8ToUtf16("\xFF"), std::u16string(1, 0xFFFD));
}

TEST(CodePage, CaseFolding) {
  EXPECT_EQ(TextLower("ČAJ Ů Ž ÁÉ"), "čaj ů ž áé");
  EXPECT_EQ(TextUpper("čaj ů ž ľ"), "ČAJ Ů Ž Ľ");
  EXPECT_TRUE(TextIEquals("Chyba IO", "chyba io"));
  // AsciiLower changes only A to Z and leaves the non-ASCII capital as it is.
  EXPECT_EQ(AsciiLower("ABC-Č"), "abc-Č");
}

// A round trip cannot catch two swapped table entries: compare every byte with the system's
// own CP1250 table where it has one (it leaves the five unassigned bytes out).
TEST(CodePage, Cp1250AgreesWithIconvForEveryByteIconvMaps) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP1250";
  int compared = 0;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Resets the converter's state so each byte is converted on its own.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Bytes iconv cannot convert are left out of the comparison.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
    ++compared;
    EXPECT_EQ(Cp1250ToUtf8(std::string(1, in)), std::string(out, outPtr)) << "byte " << b;
  }
  iconv_close(cd);
  // At least 251 of 256 bytes must be compared, which is every byte except the five unassigned
  // ones.
  EXPECT_GE(compared, 251);
}
