/*
 * Keeps per-address state in one map under one mutex: Refused writes a reason in full the first
 * time it is seen for an address and otherwise counts it, SummaryLine turns the counts into one
 * line and resets them, and Flush emits due summaries and drops quiet entries through Prune. Lines
 * are collected under the lock and handed to the sink only after it is released.
 */
#include "infra/log/refusal_log_limiter.h"

#include <algorithm>

namespace {
// Reasons written in full per address: the callers use a handful of fixed texts.
constexpr size_t kMaxReasonsPerAddress = 16;
}  // namespace

// A limit of 0 is raised to 1, so at least one address gets its own entry.
TRefusalLogLimiter::TRefusalLogLimiter(std::string what, TSink sink, TClock::duration interval,
                                       size_t maxAddresses)
    : fWhat(std::move(what)),
      fSink(std::move(sink)),
      fInterval(interval),
      fMaxAddresses(std::max<size_t>(maxAddresses, 1)) {}

std::string TRefusalLogLimiter::SummaryLine(const std::string& address, TEntry& e,
                                            TClock::time_point now) const {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - e.intervalStart).count();
  std::string line = fWhat + " " + address + ": " + std::to_string(e.suppressed) +
                     " more refusals in " + std::to_string(secs) + " s (";
  for (size_t i = 0; i < e.counts.size(); ++i) {
    if (i) line += ", ";
    line += e.counts[i].first + " " + std::to_string(e.counts[i].second);
  }
  line += ")";
  e.suppressed = 0;
  e.counts.clear();
  e.intervalStart = now;
  return line;
}

// Drops only entries with nothing pending that stayed quiet for a whole interval, so no count is
// lost; their list of logged reasons goes with them.
void TRefusalLogLimiter::Prune(TClock::time_point now) {
  std::erase_if(fEntries, [&](const auto& kv) {
    return kv.second.suppressed == 0 && now - kv.second.lastRefusal >= fInterval;
  });
}

void TRefusalLogLimiter::Refused(std::string_view address, std::string_view reason,
                                 TClock::time_point now) {
  std::string line;
  {
    std::lock_guard lock(fLock);
    auto it = fEntries.find(address);
    if (it == fEntries.end()) {
      if (fEntries.size() >= fMaxAddresses) Prune(now);
      // Still full after pruning: the refusal goes to the shared kOtherAddresses entry, so the map
      // holds at most fMaxAddresses entries plus that one.
      std::string key(fEntries.size() >= fMaxAddresses ? kOtherAddresses : address);
      it = fEntries.try_emplace(std::move(key)).first;
      if (it->second.logged.empty() && it->second.suppressed == 0) it->second.intervalStart = now;
    }
    TEntry& e = it->second;
    e.lastRefusal = now;
    const bool known = std::find(e.logged.begin(), e.logged.end(), reason) != e.logged.end();
    // A seventeenth new reason for the same address is counted, not written.
    if (!known && e.logged.size() < kMaxReasonsPerAddress) {
      e.logged.emplace_back(reason);
      line = fWhat + " " + it->first + ": " + std::string(reason);
    } else {
      ++e.suppressed;
      auto c = std::find_if(e.counts.begin(), e.counts.end(),
                            [&](const auto& p) { return p.first == reason; });
      if (c == e.counts.end())
        e.counts.emplace_back(std::string(reason), 1);
      else
        ++c->second;
      // Example: with a 60 s interval, a repeat 61 s after intervalStart emits the summary here;
      // without a later refusal, only Flush emits it.
      if (now - e.intervalStart >= fInterval) line = SummaryLine(it->first, e, now);
    }
  }
  if (!line.empty() && fSink) fSink(line);
}

void TRefusalLogLimiter::Flush(TClock::time_point now, bool all) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(fLock);
    for (auto& [address, e] : fEntries) {
      if (e.suppressed > 0 && (all || now - e.intervalStart >= fInterval))
        lines.push_back(SummaryLine(address, e, now));
    }
    // Runs after SummaryLine has zeroed suppressed, so entries just summarised can be pruned as
    // well.
    Prune(now);
  }
  if (fSink)
    for (const auto& l : lines) fSink(l);
}

size_t TRefusalLogLimiter::TrackedAddresses() const {
  std::lock_guard lock(fLock);
  return fEntries.size();
}
