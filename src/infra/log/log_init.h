#pragma once
// Log set-up from the settings file, section "General": file provider, levels, syslog.
#include <cstdint>
#include <string>

#include "infra/files/app_paths.h"

class TMemIniFileRQ;

// Outputs the set-up creates. The display uses lifFileProvider only.
enum TLogInitFlag : uint32_t {
  lifFileProvider = 1u << 0,
};
using TLogInitFlags = uint32_t;

// Creates the log (if needed) and the file provider (reused when one exists), sets the log
// file to DefaultFilePath(logDirPlace, "log", logFileOverride) and LogDir to its folder,
// applies LogToFileLevel, LogToDisplayLevel and the syslog keys, and turns logging on.
void InitLogFromIni(const TMemIniFileRQ& ini, TLogInitFlags flags, TCustomDirPlace logDirPlace,
                    const std::string& logFileOverride);
