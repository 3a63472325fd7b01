/*
 * Decides whether a peer's credential check may run and records how it ended. Per-peer histories
 * live in fEntries, and a sorted deque of server-wide failure and reservation times lives in
 * fOverall, both guarded by fLock. Admit gathers the peer's remaining block and the server-wide
 * count into facts and lets DecideAuthThrottle choose; a reserving decision takes its fOverall
 * slot at once. The caller then reports Failed or Succeeded with that admission. Failed may start
 * an exponentially growing block, while Succeeded returns the reserved slot and drops the peer's
 * entry.
 */
#include "net/http/http_auth_throttle.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cstdio>

// The tests run in a fixed order: the peer's own block first, then the known-register bypass, then
// the server-wide limit, so a known register is never refused for the overall count.
TAuthThrottleDecision DecideAuthThrottle(const TAuthThrottleFacts& facts) {
  using std::chrono::steady_clock;
  TAuthThrottleDecision d;
  if (facts.PeerBlock > steady_clock::duration::zero()) {
    d.RetryAfter = facts.PeerBlock;  // a register that keeps failing waits like anyone else
    return d;
  }
  if (facts.KnownRegister) {
    d.Evaluate = true;
    return d;
  }
  if (facts.OverallMax > 0 && facts.OverallRecent >= facts.OverallMax) {
    d.Overall = true;
    d.RetryAfter =
        std::max<steady_clock::duration>(facts.OverallWait, std::chrono::milliseconds(1));
    return d;
  }
  d.Evaluate = true;
  // Known registers returned earlier, so only other peers reserve, and only when a server-wide
  // limit is set.
  d.Reserve = facts.OverallMax > 0;
  return d;
}

std::string AuthThrottlePeerKey(std::string_view address) {
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(address), ec);
  if (ec) return std::string(address);
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()).to_string();
  if (a.is_v4()) return a.to_string();
  const auto bytes = a.to_v6().to_bytes();
  char text[40];
  std::snprintf(text, sizeof text, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
  return text;
}

namespace {
void InsertSorted(std::deque<std::chrono::steady_clock::time_point>& times,
                  std::chrono::steady_clock::time_point t) {
  // Inserting at upper_bound keeps the deque sorted even when callers pass times out of order,
  // because PruneOverall only ever pops from the front.
  times.insert(std::upper_bound(times.begin(), times.end(), t), t);
}
}  // namespace

void THttpAuthThrottle::SetPolicy(const TPolicy& policy) {
  std::lock_guard lock(fLock);
  fPolicy = policy;
  fEntries.clear();
  // Clearing fOverall also drops outstanding reservations, so a later Succeeded with an older
  // admission finds no slot to erase.
  fOverall.clear();
}

THttpAuthThrottle::TAdmission THttpAuthThrottle::Admit(std::string_view address, bool knownRegister,
                                                       TClock::time_point now) {
  const std::string key = AuthThrottlePeerKey(address);
  std::lock_guard lock(fLock);
  TAuthThrottleFacts facts;
  facts.KnownRegister = knownRegister;
  auto it = fEntries.find(key);
  if (it != fEntries.end() && it->second.blockedUntil > now)
    facts.PeerBlock = it->second.blockedUntil - now;
  // Pruning before counting means only times inside OverallWindow are counted.
  PruneOverall(now);
  facts.OverallRecent = static_cast<int>(fOverall.size());
  facts.OverallMax = fPolicy.OverallMaxFailures;
  // Example: with a 1 s window and the oldest time 300 ms ago, the wait is 700 ms.
  if (!fOverall.empty()) facts.OverallWait = fOverall.front() + fPolicy.OverallWindow - now;
  TAdmission admission;
  admission.KnownRegister = knownRegister;
  admission.Decision = DecideAuthThrottle(facts);
  if (admission.Decision.Reserve) {
    admission.ReservedAt = now;
    InsertSorted(fOverall, now);
  }
  return admission;
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::Blocked(std::string_view address,
                                                               TClock::time_point now) {
  const std::string key = AuthThrottlePeerKey(address);
  std::lock_guard lock(fLock);
  auto it = fEntries.find(key);
  if (it == fEntries.end() || it->second.blockedUntil <= now) return TClock::duration::zero();
  return it->second.blockedUntil - now;
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::Failed(std::string_view address,
                                                              TClock::time_point now) {
  return Failed(address, TAdmission{}, now);
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::Failed(std::string_view address,
                                                              const TAdmission& admission,
                                                              TClock::time_point now) {
  const std::string key = AuthThrottlePeerKey(address);
  std::lock_guard lock(fLock);
  // A reserved check already holds its place in the server-wide count.
  if (!admission.Decision.Reserve && !admission.KnownRegister) InsertSorted(fOverall, now);
  PruneOverall(now);
  return FailedLocked(key, now);
}

THttpAuthThrottle::TClock::duration THttpAuthThrottle::FailedLocked(const std::string& key,
                                                                    TClock::time_point now) {
  auto it = fEntries.find(key);
  if (it == fEntries.end()) {
    MakeRoom(now);
    it = fEntries.try_emplace(key).first;
  }
  TEntry& e = it->second;
  // After a quiet Forget period the block count resets, and the next block starts again from
  // FirstBlock.
  if (now - e.last >= fPolicy.Forget) e.blocks = 0;
  e.last = now;
  ++e.failedTotal;
  // Failures during a block update last and failedTotal but neither extend the block nor fill the
  // window.
  if (e.blockedUntil > now) return TClock::duration::zero();  // already refused
  while (!e.failures.empty() && now - e.failures.front() >= fPolicy.Window) e.failures.pop_front();
  e.failures.push_back(now);
  // A MaxFailures below 1 is treated as 1, so every failure blocks.
  if (static_cast<int>(e.failures.size()) < std::max(fPolicy.MaxFailures, 1))
    return TClock::duration::zero();
  e.failures.clear();
  TClock::duration block = fPolicy.FirstBlock;
  // Example: with FirstBlock 2 s and MaxBlock 10 min, blocks go 2 s, 4 s, 8 s and onward; the
  // tenth reaches 1024 s and is cut to 600 s.
  for (int i = 0; i < e.blocks && block < fPolicy.MaxBlock; ++i) block *= 2;
  block = std::min(block, fPolicy.MaxBlock);
  ++e.blocks;
  e.blockedUntil = now + block;
  return block;
}

int THttpAuthThrottle::Succeeded(std::string_view address) {
  return Succeeded(address, TAdmission{});
}

int THttpAuthThrottle::Succeeded(std::string_view address, const TAdmission& admission) {
  const std::string key = AuthThrottlePeerKey(address);
  std::lock_guard lock(fLock);
  if (admission.Decision.Reserve) {
    // The right code is no guess: its slot goes back.
    auto slot = std::find(fOverall.begin(), fOverall.end(), admission.ReservedAt);
    if (slot != fOverall.end()) fOverall.erase(slot);
  }
  auto it = fEntries.find(key);
  if (it == fEntries.end()) return 0;
  const int failed = it->second.failedTotal;
  // Erasing the entry also drops its block count, so the next failure streak starts from
  // FirstBlock.
  fEntries.erase(it);
  return failed;
}

size_t THttpAuthThrottle::TrackedAddresses() const {
  std::lock_guard lock(fLock);
  return fEntries.size();
}

void THttpAuthThrottle::PruneOverall(TClock::time_point now) {
  while (!fOverall.empty() && now - fOverall.front() >= fPolicy.OverallWindow) fOverall.pop_front();
}

// Runs only before a new key is inserted. Evicting until the size is below MaxAddresses (at least
// 1) keeps the table at most MaxAddresses after the insert, scanning every entry per eviction.
void THttpAuthThrottle::MakeRoom(TClock::time_point now) {
  std::erase_if(fEntries, [&](const auto& kv) {
    return kv.second.blockedUntil <= now && now - kv.second.last >= fPolicy.Forget;
  });
  while (!fEntries.empty() && fEntries.size() >= std::max<size_t>(fPolicy.MaxAddresses, 1)) {
    // Blocked peers stay: forgetting them would hand a guesser a fresh start. The quietest
    // unblocked one goes; when all are blocked, the one whose block ends first.
    auto victim = fEntries.end();
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
      if (it->second.blockedUntil > now) continue;
      if (victim == fEntries.end() || it->second.last < victim->second.last) victim = it;
    }
    if (victim == fEntries.end()) {
      victim = std::min_element(fEntries.begin(), fEntries.end(), [](const auto& a, const auto& b) {
        return a.second.blockedUntil < b.second.blockedUntil;
      });
    }
    fEntries.erase(victim);
  }
}
