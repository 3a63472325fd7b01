#include "infra/secure/scramble.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint32_t SwapHalves(uint32_t c) {
  return (c >> 16) | (c << 16);
}

// XORs the running card at every position: card i covers bytes i..i+3 (little-endian), so a
// 4-byte group takes its own four cards shifted in and the spill of the three before it.
// Four interleaved card chains (stepping by M^4) keep the multiplications independent.
void KeyPass(uint8_t* buf, size_t n, uint32_t card) {
  static_assert(std::endian::native == std::endian::little, "word XOR assumes little-endian");
  constexpr uint32_t kM2 = kXorCardMultiplier * kXorCardMultiplier;
  constexpr uint32_t kM4 = kM2 * kM2;
  uint32_t a = card, b = a * kXorCardMultiplier, c = b * kXorCardMultiplier,
           d = c * kXorCardMultiplier;
  uint32_t p1 = 0, p2 = 0, p3 = 0;  // cards i-1, i-2, i-3
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t key = a ^ (b << 8) ^ (c << 16) ^ (d << 24) ^ (p1 >> 8) ^ (p2 >> 16) ^ (p3 >> 24);
    uint32_t w;
    std::memcpy(&w, buf + i, 4);
    w ^= key;
    std::memcpy(buf + i, &w, 4);
    p1 = d;
    p2 = c;
    p3 = b;
    a *= kM4;
    b *= kM4;
    c *= kM4;
    d *= kM4;
  }
  for (; i < n; ++i) {
    buf[i] ^= static_cast<uint8_t>(a ^ (p1 >> 8) ^ (p2 >> 16) ^ (p3 >> 24));
    p3 = p2;
    p2 = p1;
    p1 = a;
    a *= kXorCardMultiplier;
  }
}

}  // namespace

void XorCardScramble(uint8_t* data, size_t size, uint32_t card, TScrambleDirection direction) {
  if (card == 0 || size == 0) return;
  if (direction == TScrambleDirection::sdDecode) card = SwapHalves(card);
  const uint32_t second = SwapHalves(card);
  KeyPass(data, size, card);
  std::reverse(data, data + size);
  KeyPass(data, size, second);
}

void XorCardScramble(std::string& bytes, uint32_t card, TScrambleDirection direction) {
  XorCardScramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), card, direction);
}
