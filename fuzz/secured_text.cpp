// Secured text decoding of arbitrary input, and encode/decode round trips of what decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "infra/secure/scramble.h"
#include "infra/secure/secured_text.h"

// Only a text that decodes and is non-empty must come back unchanged from another encode and
// decode; other input is just decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (const auto text = SecuredTextDecode(input); text && !text->empty()) {
    const auto again = SecuredTextDecode(SecuredTextEncode(*text));
    if (!again || *again != *text) std::abort();
  }
  if (size >= 5) {
    // The first four bytes are the card number, low byte first (01 02 03 04 gives 0x04030201); the
    // remaining bytes must survive scrambling and unscrambling unchanged.
    const uint32_t card =
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    std::string bytes = input.substr(4);
    XorCardScramble(bytes, card, TScrambleDirection::sdEncode);
    XorCardScramble(bytes, card, TScrambleDirection::sdDecode);
    if (bytes != input.substr(4)) std::abort();
  }
  return 0;
}
