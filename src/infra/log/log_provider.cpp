/*
 * Implements the part every output shares. ProcessMessage is the one entry: it checks the enabled
 * mode, the disable count and the errors-only option, then by provider kind and level drops the
 * message, marks it skipped or lets it through. Under fStateLock it stamps the current and
 * previous time and formats the line; the virtual WriteLog runs after the lock is released.
 */
#include "infra/log/log_provider.h"

#include "infra/errors/error_texts.h"

TLogProviderBase::TLogProviderBase(TLogFmtType type)
    : fLogFmtType(type), fLPB_LogFmt(LogFmtDefault(type == lftFile ? lfdtFile : lfdtDisplay)) {
  // File-kind providers start at level 0, display-kind ones at 5.
  fLogSettingsProvider.fLogLevelProvider.store(type == lftFile ? 0 : 5);
}

void TLogProviderBase::RT_Log_Enable() {
  int v = fDisableCount.load();
  // Decrements but never below zero; the compare-exchange retries when another thread changed the
  // count, so surplus Enable calls do nothing.
  while (v > 0 && !fDisableCount.compare_exchange_weak(v, v - 1)) {
  }
}

TLogTime TLogProviderBase::LastLogDate() const {
  std::lock_guard lock(fStateLock);
  return fLastLogDate;
}

void TLogProviderBase::SetClock(TLogNowFn now) {
  std::lock_guard lock(fStateLock);
  fNow = std::move(now);
}

TLogTime TLogProviderBase::Now() const {
  // Called with fStateLock held, which guards fNow.
  return fNow ? fNow() : LogNowSystem();
}

void TLogProviderBase::ProcessMessage(const TLogData& data) {
  try {
    TLogEnabledMode mode = fLogEnabledMode.load();
    if (mode == lemDisabled || fDisableCount.load() > 0) return;
    if ((LogProviderOpts.load() & kLogProviderErrorsOnly) && !data.fIsErrorNotInfo) return;

    TLogDataRT rt;
    const uint8_t level = Level();
    if (fLogFmtType == lftFile) {
      if (data.LogDataOpts & ldoForceFileOff) return;
      // A file-kind message above the level is kept as skipped, not dropped. Example: level 0,
      // message level 3 gives lwoFileSkipThis.
      if (!(data.LogDataOpts & ldoForceFileOn) && data.LD_LogFromLogLevel > level)
        rt.LDRTS_LogWriteOptions |= lwoFileSkipThis;
    } else {
      if (data.LogDataOpts & ldoForceDisplayOff) return;
      if (!(data.LogDataOpts & ldoForceDisplayOn)) {
        int lines = fLogSettingsProvider.fDisplayLogLines.load();
        // Mode 1 shows by level, mode 2 shows errors only, any other value shows nothing unless
        // forced on.
        bool show = (lines == 1 && data.LD_LogFromLogLevel <= level) ||
                    (lines == 2 && data.fIsErrorNotInfo);
        if (!show) return;
      }
    }

    const bool skipped = rt.LDRTS_LogWriteOptions & lwoFileSkipThis;
    if (skipped && !(LogProviderProtectedOpts & kLogProviderWantsSkipped)) return;

    {
      std::lock_guard lock(fStateLock);
      rt.LDRTI_LogDateTime_Act = Now();
      // Skipped and written lines keep separate last stamps, so skipped lines never shift the
      // delta of written ones.
      TLogTime& last = skipped ? fLastSkippedDate : fLastLogDate;
      rt.LDRTI_LogDateTime_Last = last;
      // Skipped lines are formatted only for providers that keep them.
      if (!skipped || WantsSkippedText()) FormatLogLine(fLPB_LogFmt, data, rt);
      if (!rt.LDRTI_DontChangeLastLogDate) last = rt.LDRTI_LogDateTime_Act;
    }
    // lemWriteDisabled still stamps and formats, moving the last date, but writes nothing.
    if (mode == lemWriteDisabled) return;
    WriteLog(data, rt);
  } catch (...) {
    // A failing output must never reach the code that logs.
  }
}
