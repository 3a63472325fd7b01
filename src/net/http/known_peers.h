#pragma once
// Peer addresses that proved the access code lately (the shop's registers). The servers let
// them through the limits that hold back everybody else while someone guesses or floods, so
// an attack from other addresses does not lock the registers out. Thread-safe.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class TKnownPeers {
 public:
  using TClock = std::chrono::steady_clock;

  // A register posts at least every few minutes while the shop is open; an hour bridges
  // quiet spells without keeping a moved or retired address trusted for long.
  static constexpr TClock::duration kRemember = std::chrono::hours(1);
  // More registers than any shop has; past it the longest-quiet one is forgotten.
  static constexpr size_t kMaxPeers = 1024;

  // Records that the address authenticated at now.
  void Remember(std::string_view address, TClock::time_point now = TClock::now());
  bool IsKnown(std::string_view address, TClock::time_point now = TClock::now()) const;
  void Forget(std::string_view address);
  size_t Count() const;

 private:
  mutable std::mutex fLock;
  std::map<std::string, TClock::time_point, std::less<>> fLastSeen;
};
