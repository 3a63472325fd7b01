/*
 * Admits or refuses discovery requests with token buckets: one per source address, kept in a map
 * of at most MaxSources entries, and one shared by all sources. Under the lock, Admit refills both
 * buckets, then spends a token from each bucket that applies.
 */
#include "net/udp/discovery_rate_limiter.h"

#include <algorithm>

void TDiscoveryRateLimiter::Refill(TBucket& b, double perSecond, double burst,
                                   TClock::time_point now) {
  if (now > b.last) {
    const double seconds = std::chrono::duration<double>(now - b.last).count();
    // Example: 1.5 s at 2 per second adds 3 tokens, capped at the burst; a clock that steps back
    // adds nothing and does not move last backwards.
    b.tokens = std::min(burst, b.tokens + seconds * perSecond);
  }
  b.last = std::max(b.last, now);
}

bool TDiscoveryRateLimiter::Admit(std::string_view source, bool knownRegister,
                                  TClock::time_point now) {
  std::lock_guard lock(fLock);
  if (!fOverallStarted) {
    fOverallStarted = true;
    fOverall = TBucket{fPolicy.OverallBurst, now};
  }
  Refill(fOverall, fPolicy.OverallPerSecond, fPolicy.OverallBurst, now);
  auto it = fSources.find(source);
  if (it == fSources.end()) {
    // Evicts the source refilled longest ago; at least one source is kept even with MaxSources 0.
    if (fSources.size() >= std::max<size_t>(fPolicy.MaxSources, 1)) {
      fSources.erase(std::min_element(
          fSources.begin(), fSources.end(),
          [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    it = fSources.emplace(std::string(source), TBucket{fPolicy.PerSourceBurst, now}).first;
  }
  TBucket& mine = it->second;
  Refill(mine, fPolicy.PerSourcePerSecond, fPolicy.PerSourceBurst, now);
  if (mine.tokens < 1) return false;
  // A refused request takes no tokens; known registers skip the shared bucket entirely.
  if (!knownRegister && fOverall.tokens < 1) return false;
  mine.tokens -= 1;
  if (!knownRegister) fOverall.tokens -= 1;
  return true;
}

size_t TDiscoveryRateLimiter::TrackedSources() const {
  std::lock_guard lock(fLock);
  return fSources.size();
}
