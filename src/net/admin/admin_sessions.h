#pragma once
// Sessions of the remote administration: a log-in gives a random bearer token that is valid
// for a fixed time and lives only in memory (a restart logs everybody out). Only a digest of
// each token is kept, so a lookup takes the same time whatever a guess has in common with a
// real token, and a memory dump shows no usable token.
#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class TAdminSessions {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::hours kLifetime{8};
  // Enough for a few people and their browsers; a log-in beyond it ends the oldest session.
  static constexpr size_t kMaxSessions = 32;

  struct TSession {
    std::string Token;  // 43 characters of Base64url (32 random bytes)
    TClock::time_point Expires;
  };
  // A new session. Raises std::runtime_error when the random source fails.
  TSession Open(TClock::time_point now = TClock::now());
  // True for the token of a session that has not expired; an expired one is dropped.
  bool Check(std::string_view token, TClock::time_point now = TClock::now());
  // Ends one session (log-out); false when there was none.
  bool Close(std::string_view token);
  // Ends every session (the password changed).
  void CloseAll();
  size_t Count() const;

 private:
  using TDigest = std::array<unsigned char, 32>;
  static TDigest Digest(std::string_view token);

  mutable std::mutex fLock;
  std::map<TDigest, TClock::time_point> fSessions;
};
