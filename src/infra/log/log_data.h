#pragma once
// One log message (TLogData) and the per-provider run-time record of it (TLogDataRT).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "infra/log/app_log.h"

// Time stamps of log lines: wall clock, formatted in local time.
using TLogTime = std::chrono::system_clock::time_point;
// Injectable clocks: wall time for stamps and backup names, a monotonic millisecond tick
// for intervals (size checks, syslog pause).
using TLogNowFn = std::function<TLogTime()>;
using TLogTickFn = std::function<int64_t()>;
TLogTime LogNowSystem();
int64_t LogTickSystem();

// Message levels.
inline constexpr uint8_t kLogLevelNormal = 3;
inline constexpr uint8_t kLogLevelDetail = 9;

// Options of one message (a set of bits).
enum TLogDataOpt : uint32_t {
  ldoNoPrepareErr = 1u << 0,
  ldoForceFileOn = 1u << 1,
  ldoForceFileOff = 1u << 2,
  ldoForceDisplayOn = 1u << 3,
  ldoForceDisplayOff = 1u << 4,
  ldoForceThreadPrefix = 1u << 5,
  ldoException = 1u << 6,  // logged by LogException: an error whatever its number
};
using TLogDataOpts = uint32_t;

struct TLogData {
  // Sets the number and the classification flags derived from it.
  void SetErrNr(int32_t n);
  int32_t ErrNr() const { return fLD_ErrNr; }

  int32_t fLD_ErrNr = 0;
  bool fIsGetLastError = false;
  bool fIsInfo = false;
  bool fIsErrorNotInfo = false;
  bool fIsForErrFile = false;
  std::string LD_Bytes;  // raw data, unused by the application log
  TLogSender Sender = nullptr;
  uint8_t LD_LogFromLogLevel = kLogLevelNormal;
  std::string LD_TextPrefix;
  std::string LD_Text;
  TLogDataOpts LogDataOpts = 0;
  uint8_t LD_TextAttribs = 0;
};

// Write options decided per provider.
enum TLogWriteOption : uint32_t {
  lwoFileDisabled = 1u << 0,
  lwoFileSkipThis = 1u << 1,
  lwoDisplayDisabled = 1u << 2,
  lwoDisplaySkipThis = 1u << 3,
};
using TLogWriteOptions = uint32_t;

struct TLogDataRT {
  TLogWriteOptions LDRTS_LogWriteOptions = 0;
  int LDRTS_LogPrefixLevelLDRT = 0;
  bool LDRTI_DontChangeLastLogDate = false;
  TLogTime LDRTI_LogDateTime_Act{};
  TLogTime LDRTI_LogDateTime_Last{};  // epoch = no previous message
  int32_t LDRTI_DeltaMs = 0;
  std::string LDRTO_FinalText;
};
