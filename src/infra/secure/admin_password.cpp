/*
 * Hashes administrator passwords with OpenSSL scrypt into the text "scrypt$ln=<log2
 * N>$r=<r>$p=<p>$<salt>$<hash>", with salt and hash in Base64, and checks a password against such
 * text. Parse validates the stored form and caps its memory cost before Scrypt runs.
 * AdminPasswordProblem checks a new password's encoding and length separately from hashing.
 */
#include "infra/secure/admin_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "infra/secure/secured_text.h"

namespace {

// 2^15 x 8 x 128 bytes = 32 MiB and some 50-100 ms per check on a small till computer.
constexpr unsigned kDefaultLogN = 15;
constexpr unsigned kDefaultR = 8;
constexpr unsigned kDefaultP = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// What a stored hash may ask for: at most 256 MiB of scrypt memory.
constexpr uint64_t kMaxScryptMemory = 256ull << 20;

// Salt and Hash hold raw bytes, not Base64.
struct THashParts {
  unsigned LogN = 0, R = 0, P = 0;
  std::string Salt, Hash;
};

// Empty fields are kept: "a$$b" gives three parts and a trailing separator gives an empty last
// part, so Parse's count of six is exact.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<unsigned> Param(std::string_view part, std::string_view name) {
  // The part must be longer than "name=", so an empty value fails; from_chars must consume the
  // rest, so "ln=15x", "ln=-1" and out-of-range numbers fail too.
  if (part.size() <= name.size() + 1 || part.substr(0, name.size()) != name ||
      part[name.size()] != '=')
    return std::nullopt;
  part.remove_prefix(name.size() + 1);
  unsigned v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return v;
}

// Base64 of exactly `bytes` bytes, or nothing.
std::optional<std::string> Bytes(std::string_view text, size_t bytes) {
  std::string raw = Base64DecodeLenient(text);
  // Re-encoding the decoded bytes must reproduce the text, so only the canonical Base64 form is
  // accepted.
  if (raw.size() != bytes || Base64Encode(raw) != text) return std::nullopt;
  return raw;
}

std::optional<THashParts> Parse(std::string_view stored) {
  std::vector<std::string_view> parts = Split(stored, '$');
  if (parts.size() != 6 || parts[0] != "scrypt") return std::nullopt;
  auto logN = Param(parts[1], "ln"), r = Param(parts[2], "r"), p = Param(parts[3], "p");
  auto salt = Bytes(parts[4], kSaltBytes), hash = Bytes(parts[5], kHashBytes);
  if (!logN || !r || !p || !salt || !hash) return std::nullopt;
  if (*logN < 10 || *logN > 20 || *r < 1 || *r > 32 || *p < 1 || *p > 16) return std::nullopt;
  // The buffer is 128·N·r·p bytes: the defaults give (128<<15)·8 = 32 MiB; ln=20, r=2, p=1 reaches
  // exactly 256 MiB, and r=3 there is refused.
  if ((128ull << *logN) * *r * *p > kMaxScryptMemory) return std::nullopt;
  return THashParts{*logN, *r, *p, std::move(*salt), std::move(*hash)};
}

std::optional<std::string> Scrypt(std::string_view password, const THashParts& params) {
  std::string out(kHashBytes, '\0');
  const uint64_t n = uint64_t{1} << params.LogN;
  // OpenSSL's own limit must cover the buffer the parameters need (128 N r p) and a margin.
  const uint64_t maxMem = (128ull << params.LogN) * params.R * params.P + (1u << 20);
  if (EVP_PBE_scrypt(password.data(), password.size(),
                     reinterpret_cast<const unsigned char*>(params.Salt.data()), params.Salt.size(),
                     n, params.R, params.P, maxMem, reinterpret_cast<unsigned char*>(out.data()),
                     out.size()) != 1)
    return std::nullopt;
  return out;
}

// Code points of valid UTF-8 without control characters; nothing otherwise.
std::optional<size_t> CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give 1 to 4 bytes; a stray continuation
    // byte or 0xF8 and above gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 2) return std::nullopt;
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80 for two bytes), values above U+10FFFF
    // and surrogates.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    // Also rejects C0 controls, DEL and C1 controls, so a line break fails; "é" (C3 A9) counts as
    // one character.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return std::nullopt;
    i += len;
  }
  return count;
}

}  // namespace

std::string AdminPasswordProblem(std::string_view password) {
  std::optional<size_t> chars = CountCodePoints(password);
  if (!chars) return "the password must be UTF-8 text on one line, without control characters";
  if (*chars < kAdminPasswordMinChars)
    return "the password must have at least " + std::to_string(kAdminPasswordMinChars) +
           " characters";
  return "";
}

std::string HashAdminPassword(std::string_view password) {
  THashParts parts{kDefaultLogN, kDefaultR, kDefaultP, std::string(kSaltBytes, '\0'), ""};
  // Without random salt bytes the function throws rather than hashing.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(parts.Salt.data()),
                 static_cast<int>(parts.Salt.size())) != 1)
    throw std::runtime_error("no random bytes for the password's salt");
  std::optional<std::string> hash = Scrypt(password, parts);
  if (!hash) throw std::runtime_error("scrypt failed");
  return "scrypt$ln=" + std::to_string(parts.LogN) + "$r=" + std::to_string(parts.R) +
         "$p=" + std::to_string(parts.P) + "$" + Base64Encode(parts.Salt) + "$" +
         Base64Encode(*hash);
}

bool VerifyAdminPassword(std::string_view password, std::string_view stored) {
  std::optional<THashParts> parts = Parse(stored);
  // Malformed or too costly stored text is simply a mismatch; no scrypt runs for it.
  if (!parts) return false;
  std::optional<std::string> hash = Scrypt(password, *parts);
  // Both sides are kHashBytes long, the stored one checked by Parse; CRYPTO_memcmp takes the same
  // time wherever the bytes differ.
  return hash && CRYPTO_memcmp(hash->data(), parts->Hash.data(), kHashBytes) == 0;
}

// Checks the format and limits only; no hashing is done.
bool IsAdminPasswordHash(std::string_view stored) {
  return Parse(stored).has_value();
}
