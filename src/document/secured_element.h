#pragma once
// Secured element: <data type="…"><part1>key text</part1><part2>payload</part2></data>, the
// payload scrambled under the CRC-32 of the key text (whitespace skipped). The enclosing root
// element is written by the user of the element.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "infra/secure/secured_text.h"

// CRC-32 (IEEE) over the UTF-8 bytes of part1, skipping TAB, LF, CR and blanks.
uint32_t SecuredElementSeed(std::string_view part1Text);

class TSecuredElementCoder {
 public:
  // The key bytes come from a generator seeded from the clock now.
  TSecuredElementCoder();
  // Replaces the key byte source (tests, reproducible senders); bytes must be 0..254.
  void SetRandomSource(TRandomBytesProc source) { fRandom = std::move(source); }
  // A fresh part1 text: Base64 lines of 255 key bytes.
  std::string MakePart1();
  // Builds the data element with a fresh part1; false (and no output) when the payload has
  // no bytes in the single-byte code page.
  bool Encode(std::string_view payload, std::string_view typeName, std::string& element);

 private:
  TRandomBytesProc fRandom;
  uint32_t fSeed;
  std::optional<std::mt19937> fGen;
};

// Builds the data element for a given part1 text.
bool SecuredElementEncodeWithPart1(std::string_view payload, std::string_view typeName,
                                   std::string_view part1Text, std::string& element);

// Decoding steps of SecuredElementDecode, open for tests.
// Same bytes as Base64DecodeLenient for every text (characters outside the alphabet skipped,
// a dangling single character dropped), with a table of our own.
std::string SecuredElementBase64Decode(std::string_view text);
// out = data after XorCardScramble(data, card, sdDecode); data is changed on the way. Returns
// whether every byte of out is below 0x80.
bool SecuredElementUnscramble(std::string& data, uint32_t card, std::string& out);
// The same without the processor-specific (AVX2) code, whatever the processor offers: the
// tests hold both to the same results.
bool SecuredElementUnscramblePortable(std::string& data, uint32_t card, std::string& out);

// Unwraps the payload of the first data element of typeName below a root named rootName.
// False when the root, the element or the payload is missing; malformed XML raises the
// parse exceptions.
bool SecuredElementDecode(std::string_view text, std::string_view rootName,
                          std::string_view typeName, std::string& payload);
