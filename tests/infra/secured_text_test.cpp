/*
 * Tests the secured-text codec and the bearer tokens built on it. SecuredTextDecode must read a
 * fixed vector under the default key and give no value for another key, for garbage or for empty
 * input. SecuredTextEncode gives 88-character Base64 with a random salt, so each call differs but
 * all decode alike. The lenient Base64 helpers, the 0..254 byte source and the acceptance of a
 * token against a stored list are checked too.
 */
#include "infra/secure/secured_text.h"

#include <gtest/gtest.h>

#include <string>

#include "infra/secure/bearer_token.h"

namespace {

constexpr const char* kVector =
    "OACuOs7o27h20jBkD/7+8WZHfpTMUsmxD7IuvCyMcuXsPaarlJ8tzxPIWOz6Z1uPcgJrfvY2qinQ72Uep99Dtw==";

TEST(SecuredText, DecodesCashRegisterVectorOnlyUnderFixedKey) {
  EXPECT_EQ(kDefaultSecuredTextKey, 0x510E527Fu);
  EXPECT_EQ(SecuredTextDecode(kVector).value_or("<none>"), "123-456");
  // A key differing only in the lowest bit already gives no value.
  EXPECT_FALSE(SecuredTextDecode(kVector, 0x510E527Eu).has_value());
}

TEST(SecuredText, AccessCodeGives88CharactersAndRoundTrips) {
  const std::string enc = SecuredTextEncode("417-263");
  ASSERT_EQ(enc.size(), 88u);
  // 88 characters are 22 groups of 3 bytes, which is 66 bytes. The two '=' remove 2 of them,
  // leaving 64 bytes of data.
  EXPECT_EQ(enc.substr(86), "==");
  EXPECT_EQ(SecuredTextDecode(enc).value_or("<none>"), "417-263");
  EXPECT_FALSE(SecuredTextDecode(enc, 0x12345678u).has_value());
  // Salted: two encodings differ but decode alike.
  EXPECT_NE(SecuredTextEncode("417-263"), enc);
}

TEST(SecuredText, LongAndNonAsciiTextsRoundTrip) {
  for (std::string text :
       {std::string("x"), std::string("Čaj a kafe ✓"), std::string(100, 'z') + "ž"}) {
    const std::string enc = SecuredTextEncode(text);
    EXPECT_EQ(SecuredTextDecode(enc).value_or("<none>"), text);
  }
}

TEST(SecuredText, EmptyAndGarbageFail) {
  // Empty text encodes to empty output rather than to a salted block.
  EXPECT_EQ(SecuredTextEncode(""), "");
  for (const char* bad : {"", "====", "QUJD", "not base64 at all!", "AAAAAAAAAAAAAAAAAAAAAAAA"})
    EXPECT_FALSE(SecuredTextDecode(bad).has_value()) << bad;
}

TEST(SecuredText, AnotherKeyChangesBothDirections) {
  const std::string enc = SecuredTextEncode("123-456", 0xCAFEBABEu);
  EXPECT_EQ(SecuredTextDecode(enc, 0xCAFEBABEu).value_or(""), "123-456");
  EXPECT_FALSE(SecuredTextDecode(enc, kDefaultSecuredTextKey).has_value());
}

TEST(Base64, LinesAndLenientDecode) {
  std::string bytes;
  for (int i = 0; i < 255; ++i) bytes += static_cast<char>(i);
  const std::string lines = Base64EncodeLines(bytes);
  // 255 bytes give 85 groups times 4, which is 340 characters. A CR LF follows each full
  // 76-character line, and 340 holds four of them, adding 8 characters.
  EXPECT_EQ(lines.size(), 340u + 4 * 2);
  EXPECT_EQ(lines.find("\r\n"), 76u);
  EXPECT_EQ(Base64DecodeLenient(lines), bytes);
  // Spaces, tabs, line breaks and stray '=' are skipped while decoding.
  EXPECT_EQ(Base64DecodeLenient(" QU\tJD\r\nRA= = "), "ABCD");
  // Missing padding is tolerated: three characters still give two bytes.
  EXPECT_EQ(Base64DecodeLenient("QUI"), "AB");
  EXPECT_EQ(Base64DecodeLenient("QUJDR"), "ABC");  // dangling char dropped
  EXPECT_EQ(Base64Encode(""), "");
  // Characters outside the alphabet are skipped, which leaves nothing here.
  EXPECT_EQ(Base64DecodeLenient("!!"), "");
}

TEST(RandomBytes, StayBelow255) {
  uint8_t buf[4096];
  RandomBytes0To254(buf, sizeof buf);
  for (uint8_t b : buf) ASSERT_LE(b, 254);
}

TEST(SecuredText, BearerTokens) {
  const std::string token = MakeBearerToken("123-456");
  // The decoded token is a lower-case prefix, then '=', then the access code.
  EXPECT_EQ(DecodeBearerToken(token).value_or(""), "lmdpnzfiyruh=123-456");
  const std::vector<std::string> stored = {MakeBearerToken("999-999"), MakeBearerToken("123-456")};
  EXPECT_TRUE(BearerTokenAccepted(token, stored));
  // Upper-case prefix text is still accepted, so the prefix is compared without regard to case.
  EXPECT_TRUE(BearerTokenAccepted(SecuredTextEncode("LMDPNZFIYRUH=123-456"), stored));
  EXPECT_FALSE(BearerTokenAccepted(MakeBearerToken("123-457"), stored));
  EXPECT_FALSE(BearerTokenAccepted("garbage", stored));
  // An empty stored list accepts no token.
  EXPECT_FALSE(BearerTokenAccepted(token, {}));
}

}  // namespace
