/*
 * Limits lines to fLinesPerSecond per window of kSecondMs. A window starts at the first line
 * offered after the previous one ended. Surplus lines are counted and only the last one is kept.
 * Summarise emits the count and that line when a window closes, either in Offer or in Flush.
 */
#include "infra/log/log_flood_limiter.h"

#include <utility>

std::vector<std::string> TLogFloodLimiter::Offer(std::string line, int64_t tickMs) {
  std::vector<std::string> out;
  // A tick that goes backwards also closes the window. With a limit of 20 and 25 lines, 20 are
  // written, and the next window opens with a summary line for 5 and the 25th line.
  if (!fOpen || tickMs - fSecondStart >= kSecondMs || tickMs < fSecondStart) {
    Summarise(out);
    fOpen = true;
    fSecondStart = tickMs;
    fWritten = 0;
  }
  if (fWritten < fLinesPerSecond) {
    ++fWritten;
    out.push_back(std::move(line));
  } else {
    ++fHeldBack;
    fLastHeldBack = std::move(line);
  }
  return out;
}

std::vector<std::string> TLogFloodLimiter::Flush(int64_t tickMs) {
  std::vector<std::string> out;
  if (fOpen && (tickMs - fSecondStart >= kSecondMs || tickMs < fSecondStart)) {
    Summarise(out);
    fOpen = false;
  }
  return out;
}

void TLogFloodLimiter::Summarise(std::vector<std::string>& out) {
  if (fHeldBack == 0) return;
  const std::string held = std::to_string(fHeldBack);
  out.push_back(fPrefix + "(" + held + (fHeldBack == 1 ? " more line" : " more lines") +
                " within one second not logged; the last one follows)");
  out.push_back(std::move(fLastHeldBack));
  fLastHeldBack.clear();
  fHeldBack = 0;
}
