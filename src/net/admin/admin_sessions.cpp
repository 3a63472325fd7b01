/*
 * Issues and checks in-memory admin session tokens. Open encodes 32 random bytes as the token and
 * stores only its SHA-256 digest with the expiry. Check, Close and CloseAll find or drop entries
 * by that digest, all under fLock.
 */
#include "net/admin/admin_sessions.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Unpadded Base64url: bits gather in acc, and each full group of six becomes one character;
// leftover bits are zero-filled into a last one. For 32 bytes, 256 bits give 42 characters in the
// loop, and the 4 remaining bits are shifted left by 2 for the 43rd.
std::string Base64Url(const unsigned char* bytes, size_t count) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < count; ++i) {
    acc = (acc << 8) | bytes[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 0x3F]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 0x3F]);
  return out;
}

}  // namespace

TAdminSessions::TDigest TAdminSessions::Digest(std::string_view token) {
  TDigest d{};
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), d.data());
  return d;
}

TAdminSessions::TSession TAdminSessions::Open(TClock::time_point now) {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw std::runtime_error("no random bytes for a session token");
  TSession session{Base64Url(bytes, sizeof bytes), now + kLifetime};
  std::lock_guard lock(fLock);
  // Expired entries are removed first, so the cap below evicts a live session only when
  // kMaxSessions are still live. With a fixed lifetime, the earliest expiry is the oldest log-in.
  std::erase_if(fSessions, [now](const auto& s) { return s.second <= now; });
  if (fSessions.size() >= kMaxSessions) {
    auto oldest =
        std::min_element(fSessions.begin(), fSessions.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    fSessions.erase(oldest);
  }
  fSessions[Digest(session.Token)] = session.Expires;
  return session;
}

bool TAdminSessions::Check(std::string_view token, TClock::time_point now) {
  const TDigest d = Digest(token);
  std::lock_guard lock(fLock);
  auto it = fSessions.find(d);
  if (it == fSessions.end()) return false;
  // An expiry equal to now already counts as expired.
  if (it->second <= now) {
    fSessions.erase(it);
    return false;
  }
  return true;
}

bool TAdminSessions::Close(std::string_view token) {
  const TDigest d = Digest(token);
  std::lock_guard lock(fLock);
  return fSessions.erase(d) > 0;
}

void TAdminSessions::CloseAll() {
  std::lock_guard lock(fLock);
  fSessions.clear();
}

size_t TAdminSessions::Count() const {
  std::lock_guard lock(fLock);
  return fSessions.size();
}
