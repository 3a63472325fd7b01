#pragma once
// Throttling of failed authentication. Per peer (an IPv4 address, or the /64 network of an
// IPv6 one, since one IPv6 host has a whole /64 to pick from): after MaxFailures failures
// within Window it is refused (429) for FirstBlock, and each further block lasts twice as
// long, up to MaxBlock; accepted credentials, or a quiet Forget period, start it over.
// Across the server: when more than OverallMaxFailures failures fall within OverallWindow,
// every peer that is not a known register waits, so many addresses together guess no faster
// than one slow typist. Known registers keep their full speed. Thread-safe.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// The facts one admission is decided from, and the decision: kept apart from the tables so
// that the rule can be checked case by case.
struct TAuthThrottleFacts {
  bool KnownRegister = false;
  std::chrono::steady_clock::duration PeerBlock{};  // remaining block of the peer
  int OverallRecent = 0;  // failures (and codes being checked) within the overall window
  int OverallMax = 0;
  std::chrono::steady_clock::duration OverallWait{};  // until the oldest of them leaves it
};

struct TAuthThrottleDecision {
  bool Evaluate = false;  // check the credentials; false = answer 429 unread
  std::chrono::steady_clock::duration RetryAfter{};
  bool Overall = false;  // refused by the server-wide limit
  bool Reserve = false;  // the check takes one of the server-wide slots until it succeeds
  bool operator==(const TAuthThrottleDecision&) const = default;
};

TAuthThrottleDecision DecideAuthThrottle(const TAuthThrottleFacts& facts);

// The key a peer is counted under: the IPv4 address (also when v4-mapped), "xxxx:xxxx:xxxx:
// xxxx::/64" for IPv6, the text itself when it is no address.
std::string AuthThrottlePeerKey(std::string_view address);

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
    // Peers remembered at once; blocked ones are kept, the longest quiet others go first.
    size_t MaxAddresses = 4096;
    // Two wrong codes a second over all addresses: about five days for the whole code space
    // however many addresses an attacker has, while a register never types more than that.
    int OverallMaxFailures = 2;
    TClock::duration OverallWindow = std::chrono::seconds(1);
  };

  struct TAdmission {
    TAuthThrottleDecision Decision;
    TClock::time_point ReservedAt{};
    // A known register's failures stay out of the server-wide count: they must not make the
    // other registers wait (its own per-peer limit still holds).
    bool KnownRegister = false;
  };

  THttpAuthThrottle() = default;
  explicit THttpAuthThrottle(const TPolicy& policy) : fPolicy(policy) {}

  // Changes the policy and forgets every address.
  void SetPolicy(const TPolicy& policy);
  // Whether a request from address may have its credentials checked now. An admitted check
  // must be followed by Failed or Succeeded with the admission.
  TAdmission Admit(std::string_view address, bool knownRegister,
                   TClock::time_point now = TClock::now());
  // How long the peer is still refused; zero when it may try (server-wide limit not included).
  TClock::duration Blocked(std::string_view address, TClock::time_point now = TClock::now());
  // Records a failure; returns the peer's block it started (zero when none).
  TClock::duration Failed(std::string_view address, TClock::time_point now = TClock::now());
  TClock::duration Failed(std::string_view address, const TAdmission& admission,
                          TClock::time_point now = TClock::now());
  // Starts the peer over; returns how many failures it had recorded (worth a log line).
  int Succeeded(std::string_view address);
  int Succeeded(std::string_view address, const TAdmission& admission);
  size_t TrackedAddresses() const;

 private:
  struct TEntry {
    std::deque<TClock::time_point> failures;  // within the window, at most MaxFailures
    TClock::time_point blockedUntil{};
    TClock::time_point last{};
    int blocks = 0;
    int failedTotal = 0;  // since the last success
  };
  TClock::duration FailedLocked(const std::string& key, TClock::time_point now);
  void PruneOverall(TClock::time_point now);
  void MakeRoom(TClock::time_point now);

  TPolicy fPolicy;
  mutable std::mutex fLock;
  std::map<std::string, TEntry, std::less<>> fEntries;
  std::deque<TClock::time_point> fOverall;  // server-wide failures and reserved checks
};
