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

// Built-in key, shared with the cash-register side; [Security] SecuredTextKey overrides it.
inline constexpr uint32_t kDefaultSecuredTextKey = 0x510E527Fu;

// Process-wide key used by the one-argument encode/decode. Thread-safe.
void SetSecuredTextKey(uint32_t key);
uint32_t SecuredTextKey();

// Empty text gives an empty result (it cannot be encoded).
std::string SecuredTextEncode(std::string_view text);
std::string SecuredTextEncodeWithKey(std::string_view text, uint32_t key);

// The decoded text, or nothing when the block does not check out.
std::optional<std::string> SecuredTextDecode(std::string_view secured);
std::optional<std::string> SecuredTextDecodeWithKey(std::string_view secured, uint32_t key);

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
