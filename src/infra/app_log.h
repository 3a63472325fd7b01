#pragma once
// Process-wide application log: the entry points every component calls. Each does nothing
// while no log object exists. Texts are UTF-8.
#include <cstdint>
#include <exception>
#include <functional>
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
