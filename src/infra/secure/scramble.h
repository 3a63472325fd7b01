#pragma once
// XorCardScramble: the keyed, symmetric byte scramble shared with the cash-register side.
#include <cstddef>
#include <cstdint>
#include <string>

// Multiplier of the card's key stream; both ends must use the same value.
inline constexpr uint32_t kXorCardMultiplier = 0x5BD1E995u;

enum class TScrambleDirection : uint8_t { sdDecode = 0, sdEncode = 1 };

// Scrambles (sdEncode) or restores (sdDecode) data[0..size) in place. A card of 0 and an
// empty range leave the bytes unchanged.
void XorCardScramble(uint8_t* data, size_t size, uint32_t card, TScrambleDirection direction);
void XorCardScramble(std::string& bytes, uint32_t card, TScrambleDirection direction);
