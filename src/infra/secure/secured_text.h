#pragma once
// Secured text: a short text (access code, bearer token) in a salted block, scrambled with
// XorCardScramble under the program's key and written as one-line Base64. Also the Base64
// forms and random bytes the secured element shares.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Built-in key, shared with the cash-register side. The display's [Security] SecuredTextKey
// (its settings' value) overrides it and is handed to every encode/decode that needs it.
inline constexpr uint32_t kDefaultSecuredTextKey = 0x510E527Fu;

// Key text as in the ini file: 1 to 8 hexadecimal digits, optionally after "$", "0x" or "x";
// blanks around are ignored. False (key unchanged) for anything else.
bool ParseSecuredTextKey(std::string_view text, uint32_t& key);
// 8 upper-case digits.
std::string SecuredTextKeyText(uint32_t key);

// Empty text gives an empty result (it cannot be encoded).
std::string SecuredTextEncode(std::string_view text, uint32_t key = kDefaultSecuredTextKey);

// The decoded text, or nothing when the block does not check out.
std::optional<std::string> SecuredTextDecode(std::string_view secured,
                                             uint32_t key = kDefaultSecuredTextKey);

// Standard alphabet, padded, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Lines of 76 characters joined by CR LF (no break after the last line).
std::string Base64EncodeLines(std::string_view bytes);
// Ignores every character outside the alphabet (line breaks, blanks, padding); a dangling
// single character at the end is dropped.
std::string Base64DecodeLenient(std::string_view text);

// Source of salt/key bytes; each byte must be 0..254.
using TRandomBytesProc = std::function<void(uint8_t* dest, size_t count)>;
// Clock-seeded generator of the calling thread, bytes uniform in 0..254.
void RandomBytes0To254(uint8_t* dest, size_t count);
