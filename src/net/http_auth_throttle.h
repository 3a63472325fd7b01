#pragma once
// Throttling of failed bearer authentication per peer address: after MaxFailures failures
// within Window an address is refused (429) for FirstBlock, and each further block from the
// same address lasts twice as long, up to MaxBlock. Accepted credentials from the address, or
// a quiet Forget period, start it over. Other addresses are not affected. Thread-safe.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class THttpAuthThrottle {
 public:
  using TClock = std::chrono::steady_clock;

  struct TPolicy {
    // Five tries a minute let a cashier mistype, but make guessing the 810,000 access codes
    // take years once the blocks have grown.
    int MaxFailures = 5;
    TClock::duration Window = std::chrono::minutes(1);
    TClock::duration FirstBlock = std::chrono::seconds(2);
    TClock::duration MaxBlock = std::chrono::minutes(10);
    TClock::duration Forget = std::chrono::minutes(30);
    // Addresses remembered at once (an IPv6 peer may use many); the longest quiet ones go.
    size_t MaxAddresses = 4096;
  };

  THttpAuthThrottle() = default;
  explicit THttpAuthThrottle(const TPolicy& policy) : fPolicy(policy) {}

  // Changes the policy and forgets every address.
  void SetPolicy(const TPolicy& policy);
  // How long the address is still refused; zero when it may try.
  TClock::duration Blocked(std::string_view address, TClock::time_point now = TClock::now());
  // Records a failure; returns the block it started (zero when none).
  TClock::duration Failed(std::string_view address, TClock::time_point now = TClock::now());
  void Succeeded(std::string_view address);
  size_t TrackedAddresses() const;

 private:
  struct TEntry {
    std::deque<TClock::time_point> failures;  // within the window, at most MaxFailures
    TClock::time_point blockedUntil{};
    TClock::time_point last{};
    int blocks = 0;
  };
  void MakeRoom(TClock::time_point now);

  TPolicy fPolicy;
  mutable std::mutex fLock;
  std::map<std::string, TEntry, std::less<>> fEntries;
};
