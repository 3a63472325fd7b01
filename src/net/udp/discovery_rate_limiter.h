#pragma once
// How many discovery requests are answered: a few a second per source address, and a few a
// second over all sources together, so that the display cannot be used to multiply someone's
// traffic towards a forged source address. Known registers are held only by their own
// per-source limit. Thread-safe.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class TDiscoveryRateLimiter {
 public:
  using TClock = std::chrono::steady_clock;

  struct TPolicy {
    // A register asks a few times a minute and retries a lost request after a second or so.
    double PerSourcePerSecond = 2;
    double PerSourceBurst = 3;
    // Every register of a big shop starting at once still gets through within seconds.
    double OverallPerSecond = 10;
    double OverallBurst = 20;
    size_t MaxSources = 1024;  // the quietest source is forgotten past it
  };

  TDiscoveryRateLimiter() = default;
  explicit TDiscoveryRateLimiter(const TPolicy& policy) : fPolicy(policy) {}

  // Whether a request from source gets an answer now (and takes its share when it does).
  bool Admit(std::string_view source, bool knownRegister, TClock::time_point now = TClock::now());
  size_t TrackedSources() const;

 private:
  struct TBucket {
    double tokens = 0;
    TClock::time_point last{};
  };
  static void Refill(TBucket& b, double perSecond, double burst, TClock::time_point now);

  TPolicy fPolicy;
  mutable std::mutex fLock;
  bool fOverallStarted = false;
  TBucket fOverall;
  std::map<std::string, TBucket, std::less<>> fSources;
};
