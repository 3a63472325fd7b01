#pragma once
// Base of every log output ("provider"): decides per message whether its level is high
// enough, stamps and formats the line and hands it to the output. Each provider guards its
// own state; the log object calls providers without a lock of its own.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "infra/log/log_data.h"
#include "infra/log/log_format.h"

enum TLogFmtType : int { lftFile, lftDisplay };
enum TLogEnabledMode { lemEnabled, lemDisabled, lemWriteDisabled };
enum TLogProviderAction { lpaFlush, lpaBackupNow, lpaCopyToBackup, lpaDeleteFile };

// LogProviderOpts bit 0: errors only. LogProviderProtectedOpts bit 0: receives skipped
// messages too (without writing them).
inline constexpr uint32_t kLogProviderErrorsOnly = 1;
inline constexpr uint32_t kLogProviderWantsSkipped = 1;

struct TLogSettingsProvider {
  std::atomic<uint8_t> fLogLevelProvider{0};
  std::atomic<int> fDisplayLogLines{0};  // 0 off, 1 by level, 2 errors only
};

class TLogProviderBase {
 public:
  explicit TLogProviderBase(TLogFmtType type);
  virtual ~TLogProviderBase() = default;
  TLogProviderBase(const TLogProviderBase&) = delete;
  TLogProviderBase& operator=(const TLogProviderBase&) = delete;

  // The decision, stamping and formatting; calls WriteLog. Never throws.
  void ProcessMessage(const TLogData& data);

  // --- virtual slots ---
  // Writes one formatted message (rt.LDRTO_FinalText). Called without the provider's state
  // lock; implementations lock their own output.
  virtual void WriteLog(const TLogData& data, TLogDataRT& rt) = 0;
  virtual void ProviderAction(TLogProviderAction /*action*/) {}
  // Whether skipped messages (protected bit 0) need their formatted line.
  virtual bool WantsSkippedText() const { return false; }

  TLogFmtType LogFmtType() const { return fLogFmtType; }
  uint8_t Level() const { return fLogSettingsProvider.fLogLevelProvider.load(); }
  void SetLevel(uint8_t level) { fLogSettingsProvider.fLogLevelProvider.store(level); }
  void SetDisplayLogLines(int mode) { fLogSettingsProvider.fDisplayLogLines.store(mode); }
  TLogEnabledMode EnabledMode() const { return fLogEnabledMode.load(); }
  void SetProviderOpts(uint32_t opts) { LogProviderOpts.store(opts); }
  void RT_Log_Disable() { ++fDisableCount; }
  void RT_Log_Enable();

  // The format; change it before the provider is added to a log.
  TLogFmt& LogFmt() { return fLPB_LogFmt; }
  const TLogFmt& LogFmt() const { return fLPB_LogFmt; }
  TLogTime LastLogDate() const;
  // Wall clock for stamps (tests inject a fake one).
  void SetClock(TLogNowFn now);

 protected:
  TLogTime Now() const;

  TLogFmtType fLogFmtType;
  TLogFmt fLPB_LogFmt;
  TLogSettingsProvider fLogSettingsProvider;
  std::atomic<TLogEnabledMode> fLogEnabledMode{lemEnabled};
  std::atomic<uint32_t> LogProviderOpts{0};
  uint32_t LogProviderProtectedOpts = 0;  // fixed by the class
  std::atomic<int> fDisableCount{0};

 private:
  mutable std::mutex fStateLock;  // LastLogDate, LastSkippedDate, clock
  TLogTime fLastLogDate{};
  TLogTime fLastSkippedDate{};
  TLogNowFn fNow;
};
