#pragma once
// Rate-limited logging of refusals (wrong codes, throttled or surplus peers): a flood from one
// address must neither flush the log nor flood stderr. The first refusal per address and
// reason is written at once; later ones are counted, and at most one summary line per address
// and interval tells how many there were. Thread-safe; lines go to the sink outside the lock.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TRefusalLogLimiter {
 public:
  using TClock = std::chrono::steady_clock;
  using TSink = std::function<void(std::string_view line)>;

  // Addresses followed at once; beyond that, refusals share one further "other addresses" entry,
  // so that a flood from many addresses cannot grow memory without bound.
  static constexpr size_t kDefaultMaxAddresses = 1024;
  static constexpr std::string_view kOtherAddresses = "other addresses";

  // Lines read "<what> <address>: <reason>" and
  // "<what> <address>: <n> more refusals in <s> s (<reason> <count>, ...)".
  TRefusalLogLimiter(std::string what, TSink sink,
                     TClock::duration interval = std::chrono::minutes(1),
                     size_t maxAddresses = kDefaultMaxAddresses);

  void Refused(std::string_view address, std::string_view reason,
               TClock::time_point now = TClock::now());
  // Writes the summaries whose interval has passed (all pending ones with `all`) and forgets
  // addresses that stayed quiet for an interval, so their next refusal is written in full.
  void Flush(TClock::time_point now = TClock::now(), bool all = false);
  size_t TrackedAddresses() const;

 private:
  struct TEntry {
    TClock::time_point intervalStart;
    TClock::time_point lastRefusal;
    std::vector<std::string> logged;  // reasons already written in full
    std::vector<std::pair<std::string, size_t>> counts;
    size_t suppressed = 0;
  };

  std::string SummaryLine(const std::string& address, TEntry& e, TClock::time_point now) const;
  void Prune(TClock::time_point now);

  const std::string fWhat;
  const TSink fSink;
  const TClock::duration fInterval;
  const size_t fMaxAddresses;
  mutable std::mutex fLock;
  std::map<std::string, TEntry, std::less<>> fEntries;
};
