/*
 * Tracks per address, under one lock, recent failure times, the block's end and the count of
 * blocks served; Failed grows the blocks, Blocked reports the time left, and Succeeded drops the
 * entry.
 */
#include "net/http_auth_throttle.h"

#include <algorithm>

void THttpAuthThrottle::SetPolicy(const TPolicy& policy) {
  std::lock_guard lock(fLock);
  fPolicy = policy;
  fEntries.clear();
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::Blocked(std::string_view address,
                                                               TClock::time_point now) {
  std::lock_guard lock(fLock);
  auto it = fEntries.find(address);
  if (it == fEntries.end() || it->second.blockedUntil <= now) return TClock::duration::zero();
  return it->second.blockedUntil - now;
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::Failed(std::string_view address,
                                                              TClock::time_point now) {
  std::lock_guard lock(fLock);
  auto it = fEntries.find(address);
  if (it == fEntries.end()) {
    MakeRoom(now);
    it = fEntries.try_emplace(std::string(address)).first;
  }
  TEntry& e = it->second;
  // A gap of Forget since the last failure resets the doubling.
  if (now - e.last >= fPolicy.Forget) e.blocks = 0;
  e.last = now;
  // Failures during a block refresh only last; they neither count nor extend it.
  if (e.blockedUntil > now) return TClock::duration::zero();  // already refused
  while (!e.failures.empty() && now - e.failures.front() >= fPolicy.Window) e.failures.pop_front();
  e.failures.push_back(now);
  // A MaxFailures below 1 acts as 1.
  if (static_cast<int>(e.failures.size()) < std::max(fPolicy.MaxFailures, 1))
    return TClock::duration::zero();
  e.failures.clear();
  TClock::duration block = fPolicy.FirstBlock;
  // Doubles once per earlier block: with defaults the fourth block lasts 16 s; the tenth reaches
  // 1024 s, cut to 600 s.
  for (int i = 0; i < e.blocks && block < fPolicy.MaxBlock; ++i) block *= 2;
  block = std::min(block, fPolicy.MaxBlock);
  ++e.blocks;
  e.blockedUntil = now + block;
  return block;
}

void THttpAuthThrottle::Succeeded(std::string_view address) {
  std::lock_guard lock(fLock);
  auto it = fEntries.find(address);
  if (it != fEntries.end()) fEntries.erase(it);
}

size_t THttpAuthThrottle::TrackedAddresses() const {
  std::lock_guard lock(fLock);
  return fEntries.size();
}

void THttpAuthThrottle::MakeRoom(TClock::time_point now) {
  std::erase_if(fEntries, [&](const auto& kv) {
    // Only entries neither blocked nor touched for Forget are dropped here.
    return kv.second.blockedUntil <= now && now - kv.second.last >= fPolicy.Forget;
  });
  // Then the least recently failing go until one slot is free.
  while (fEntries.size() >= std::max<size_t>(fPolicy.MaxAddresses, 1)) {
    auto oldest = std::min_element(
        fEntries.begin(), fEntries.end(),
        [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    fEntries.erase(oldest);
  }
}
