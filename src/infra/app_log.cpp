#include "infra/app_log.h"

// Placeholder until the log object lands: every entry point does nothing, as it does
// while no log object exists.
void AppLog(TLogSender, int32_t, std::string_view) {}
void AppLogP(TLogSender, int32_t, std::string_view) {}
void AppLogException(const std::exception&, std::string_view, int32_t) {}
void AppLogNoDisplay(TLogSender, int32_t, std::string_view) {}
void AppLogNoFile(TLogSender, int32_t, std::string_view) {}
void AppLogFlush() {}
bool AppLogExists() { return false; }
