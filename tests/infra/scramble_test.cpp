/*
 * Tests XorCardScramble, which scrambles a byte string in place under a 32-bit card number and
 * undoes it with the decode direction. Fixed vectors, the zero-card and empty cases, and round
 * trips over lengths 1 to 69 check the behaviour. PlainXorCardScramble restates the scramble step
 * by step, and 2000 random inputs must give the same bytes from both versions.
 */
#include "infra/secure/scramble.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

std::string Hex(const std::string& s) {
  // Lower-cased so it compares with the lowercase hex vectors.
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

namespace {

// The scramble exactly as the cash-register side describes it, byte by byte: the fast
// implementation above must give the same bytes for every card, length and direction.
void PlainXorCardScramble(std::string& b, uint32_t c, TScrambleDirection direction) {
  const size_t n = b.size();
  // A zero card or empty input leaves the bytes as they are.
  if (c == 0 || n == 0) return;
  auto swapHalves = [](uint32_t v) { return (v >> 16) | (v << 16); };
  // Encode runs the passes with c and then its half-swap. Decode swaps first, so it runs them with
  // swap(c) and then c, the reverse order.
  if (direction == TScrambleDirection::sdDecode) c = swapHalves(c);
  uint32_t d = swapHalves(c);
  std::vector<uint8_t> buf(b.begin(), b.end());
  buf.resize(n + 4);  // pad bytes catch the card's spill past the end
  auto pass = [&](uint32_t card) {
    for (size_t i = 0; i < n; ++i) {
      // Byte k of the card, lowest first, is XORed onto position i+k. Each step therefore touches
      // four positions, overlapping the next step's.
      for (size_t k = 0; k < 4; ++k) buf[i + k] ^= static_cast<uint8_t>(card >> (8 * k));
      card *= kXorCardMultiplier;
    }
  };
  pass(c);
  // Between the two passes the first n bytes are reversed in place.
  for (size_t i = 0; i < n / 2; ++i) std::swap(buf[i], buf[n - 1 - i]);
  pass(d);
  // Keeps the first n bytes and drops the four pad bytes.
  b.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

TEST(XorCardScramble, MatchesAPlainTranscriptionOnRandomInputs) {
  // A fixed seed makes every run test the same inputs.
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> length(0, 70);
  for (int round = 0; round < 2000; ++round) {
    // The first 80 rounds cover lengths 0 to 79 in order. Later rounds draw a length from 0 to 70.
    std::string data(round < 80 ? static_cast<size_t>(round) : length(rng), '\0');
    for (auto& ch : data) ch = static_cast<char>(byte(rng));
    // Every 97th round, starting at round 0, uses card 0 to check the unchanged case as well.
    const uint32_t card = round % 97 == 0 ? 0u : static_cast<uint32_t>(rng());
    for (auto dir : {TScrambleDirection::sdEncode, TScrambleDirection::sdDecode}) {
      std::string fast = data, plain = data;
      XorCardScramble(fast, card, dir);
      PlainXorCardScramble(plain, card, dir);
      ASSERT_EQ(Hex(fast), Hex(plain))
          << "round " << round << " card " << card << " length " << data.size();
    }
  }
}
