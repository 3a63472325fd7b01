#pragma once
// Process-wide application log: the entry points every component calls. Each does nothing
// while no log object exists. Texts are UTF-8.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The component that logs (may be null). The display's log lines name no sender.
using TLogSender = const void*;
// What components hold as OnLog / OnLogP.
using TLogProc = std::function<void(TLogSender, int32_t, std::string_view)>;

// Ordinary message, level 3.
void AppLog(TLogSender sender, int32_t errNr, std::string_view what);
// Detail message, level 9.
void AppLogP(TLogSender sender, int32_t errNr, std::string_view what);
// Level 3: Text + " " (when Text is not empty) + class name + " " + message.
void AppLogException(const std::exception& e, std::string_view text, int32_t errNr);
void AppLogNoDisplay(TLogSender sender, int32_t errNr, std::string_view what);
void AppLogNoFile(TLogSender sender, int32_t errNr, std::string_view what);
void AppLogFlush();
bool AppLogExists();

// --- set-up (start-up and shutdown; see infra/log/log_rq.h for the log object) ---
class TLogRQBase;
class TLogProviderBase;
enum TLogFmtType : int;

// The process-wide log object, created on the first call.
TLogRQBase& AppLogCreate();
// Turns logging on or off (messages are dropped while off; a new log starts off).
void AppLogSetInitialized(bool on);
// Turns logging off, frees the providers the log owns and the log object.
void AppLogFree();
// Stores the log file path and hands it to the file providers.
void AppLogSetFileName(const std::string& path);
// Level of every provider of a kind (lftFile also covers syslog).
void AppLogSetLevel(TLogFmtType kind, uint8_t level);
// The log shares the provider (nothing happens without a log).
void AppLogAddProvider(std::shared_ptr<TLogProviderBase> provider);
void AppLogRemoveProvider(const TLogProviderBase* provider);
