#pragma once
// Keeps a flood of one kind of log line (every text the display shows, at level 9) from
// filling the disk: the first lines of each second are written as they come, the rest are
// counted, and when the second is over one summary line and the last of them are written,
// so the log still says what the customer saw last. Not thread-safe: one owner thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TLogFloodLimiter {
 public:
  // More than a cashier scanning at full speed makes the display show in a second.
  static constexpr int kLinesPerSecond = 20;
  static constexpr int64_t kSecondMs = 1000;

  // prefix starts the summary line, as it starts the lines it stands for.
  explicit TLogFloodLimiter(std::string prefix, int linesPerSecond = kLinesPerSecond)
      : fPrefix(std::move(prefix)), fLinesPerSecond(linesPerSecond) {}

  // The lines to log now for a line offered at tickMs (ms): a summary of the second before
  // when one is due, then the line unless it is held back.
  std::vector<std::string> Offer(std::string line, int64_t tickMs);
  // The summary and the last held-back line once their second is over (call it at least
  // once a second); empty when nothing is due.
  std::vector<std::string> Flush(int64_t tickMs);

 private:
  void Summarise(std::vector<std::string>& out);

  std::string fPrefix;
  int fLinesPerSecond;
  bool fOpen = false;  // a second has begun
  int64_t fSecondStart = 0;
  int fWritten = 0;
  int64_t fHeldBack = 0;
  std::string fLastHeldBack;
};
