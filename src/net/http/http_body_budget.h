#pragma once
// The bytes of request bodies held at once by all connections of a server. A request takes
// its share before its body is read and gives it back when the handler is done; past the
// budget it is answered 503, so parallel large bodies cannot drive the process out of memory.
#include <atomic>
#include <cstdint>

class THttpBodyBudget {
 public:
  // limit <= 0: no budget.
  explicit THttpBodyBudget(std::atomic<int64_t>& inFlight, int64_t limit)
      : fInFlight(inFlight), fLimit(limit) {}
  ~THttpBodyBudget() { Release(); }
  THttpBodyBudget(const THttpBodyBudget&) = delete;
  THttpBodyBudget& operator=(const THttpBodyBudget&) = delete;

  // Raises this request's share to `bytes`; false (share unchanged) when the budget is spent.
  bool GrowTo(int64_t bytes) {
    if (bytes <= fHeld) return true;
    const int64_t more = bytes - fHeld;
    int64_t cur = fInFlight.load();
    do {
      if (fLimit > 0 && cur + more > fLimit) return false;
    } while (!fInFlight.compare_exchange_weak(cur, cur + more));
    fHeld = bytes;
    return true;
  }
  void Release() {
    fInFlight -= fHeld;
    fHeld = 0;
  }
  int64_t Held() const { return fHeld; }

 private:
  std::atomic<int64_t>& fInFlight;
  const int64_t fLimit;
  int64_t fHeld = 0;
};
