#include "infra/scramble.h"

#include <algorithm>

namespace {

uint32_t SwapHalves(uint32_t c) {
  return (c >> 16) | (c << 16);
}

// XORs the running card at every position; byte i+k takes byte k of the card, so up to
// three bytes of each card spill past the end into the pad.
void KeyPass(uint8_t* buf, size_t n, uint32_t card) {
  for (size_t i = 0; i < n; ++i) {
    buf[i] ^= static_cast<uint8_t>(card);
    buf[i + 1] ^= static_cast<uint8_t>(card >> 8);
    buf[i + 2] ^= static_cast<uint8_t>(card >> 16);
    buf[i + 3] ^= static_cast<uint8_t>(card >> 24);
    card *= kXorCardMultiplier;
  }
}

}  // namespace

void XorCardScramble(uint8_t* data, size_t size, uint32_t card, TScrambleDirection direction) {
  if (card == 0 || size == 0) return;
  if (direction == TScrambleDirection::sdDecode) card = SwapHalves(card);
  const uint32_t second = SwapHalves(card);
  std::string buf(reinterpret_cast<const char*>(data), size);
  buf.append(4, '\0');  // pad: absorbs the spill of the last cards, never output
  auto* b = reinterpret_cast<uint8_t*>(buf.data());
  KeyPass(b, size, card);
  std::reverse(b, b + size);
  KeyPass(b, size, second);
  std::copy(b, b + size, data);
}

void XorCardScramble(std::string& bytes, uint32_t card, TScrambleDirection direction) {
  XorCardScramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), card, direction);
}
