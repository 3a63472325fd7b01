/*
 * Keeps, under one lock, the last time each peer address authenticated: Remember adds or refreshes
 * an entry, IsKnown treats one older than kRemember as unknown, and Forget and Count work on the
 * map directly.
 */
#include "net/http/known_peers.h"

#include <algorithm>

void TKnownPeers::Remember(std::string_view address, TClock::time_point now) {
  std::lock_guard lock(fLock);
  auto it = fLastSeen.find(address);
  if (it != fLastSeen.end()) {
    // std::max keeps the later time when calls arrive out of order.
    it->second = std::max(it->second, now);
    return;
  }
  // Expired entries are pruned only when a new address arrives.
  std::erase_if(fLastSeen, [&](const auto& kv) { return now - kv.second >= kRemember; });
  // When full, the longest-quiet entry goes, so the map never passes kMaxPeers.
  if (fLastSeen.size() >= kMaxPeers) {
    fLastSeen.erase(
        std::min_element(fLastSeen.begin(), fLastSeen.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  fLastSeen.emplace(std::string(address), now);
}

bool TKnownPeers::IsKnown(std::string_view address, TClock::time_point now) const {
  std::lock_guard lock(fLock);
  auto it = fLastSeen.find(address);
  return it != fLastSeen.end() && now - it->second < kRemember;
}

void TKnownPeers::Forget(std::string_view address) {
  std::lock_guard lock(fLock);
  auto it = fLastSeen.find(address);
  if (it != fLastSeen.end()) fLastSeen.erase(it);
}

size_t TKnownPeers::Count() const {
  std::lock_guard lock(fLock);
  return fLastSeen.size();
}
