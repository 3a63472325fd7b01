#include "infra/scramble.h"

#include <gtest/gtest.h>

#include <string>

#include "infra/code_page.h"
#include "infra/text_util.h"

namespace {

std::string Hex(const std::string& s) {
  return AsciiLower(HexText(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

TEST(XorCardScramble, MatchesCashRegisterVectors) {
  struct Case {
    std::string input;
    uint32_t card;
    std::string hex;
  } cases[] = {
      {"123456789", 0x12345678u, "ac45adcd6be93b9a2c"},
      {"A", 0x12345678u, "0d"},
  };
  for (const auto& c : cases) {
    std::string b = c.input;
    XorCardScramble(b, c.card, TScrambleDirection::sdEncode);
    EXPECT_EQ(Hex(b), c.hex) << c.input;
    XorCardScramble(b, c.card, TScrambleDirection::sdDecode);
    EXPECT_EQ(b, c.input);
  }
}

TEST(XorCardScramble, ZeroCardAndEmptyInputAreUnchanged) {
  std::string b = "abc";
  XorCardScramble(b, 0, TScrambleDirection::sdEncode);
  EXPECT_EQ(b, "abc");
  std::string empty;
  XorCardScramble(empty, 0x1234u, TScrambleDirection::sdEncode);
  EXPECT_TRUE(empty.empty());
}

TEST(XorCardScramble, RoundTripsEveryLengthAndIsNotIdentity) {
  for (size_t n = 1; n < 70; ++n) {
    std::string orig;
    for (size_t i = 0; i < n; ++i) orig += static_cast<char>(i * 37 + 5);
    std::string b = orig;
    XorCardScramble(b, 0xDEADBEEFu, TScrambleDirection::sdEncode);
    EXPECT_NE(b, orig) << n;
    XorCardScramble(b, 0xDEADBEEFu, TScrambleDirection::sdDecode);
    EXPECT_EQ(b, orig) << n;
  }
}

TEST(XorCardScramble, DecodeIsNotEncodeForAsymmetricCard) {
  // The decode direction starts from the half-swapped card, so applying encode twice
  // does not restore the data.
  std::string b = "payload bytes";
  XorCardScramble(b, 0x12345678u, TScrambleDirection::sdEncode);
  XorCardScramble(b, 0x12345678u, TScrambleDirection::sdEncode);
  EXPECT_NE(b, "payload bytes");
}

}  // namespace
