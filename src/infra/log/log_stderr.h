#pragma once
// Error-level log lines also go to stderr, so that a service manager's journal
// (journalctl, systemctl --user status) shows them whatever the log file settings are.
#include <cstdio>
#include <string>

class TLogRQBase;
struct TLogData;

// True for lines that count as errors: an error number outside the information range, or an
// exception.
bool IsErrorLogLine(const TLogData& d);
// "<program>: " + prefix + text + "\n", with line breaks inside kept on one line.
std::string StderrLine(const std::string& program, const TLogData& d);
// Hooks the log so that every error line is also written to `out` (default stderr).
void EchoLogErrorsToStderr(TLogRQBase& log, const std::string& program, FILE* out = nullptr);
// Writes one message-box or start-up text to stderr as "<program>: <text>".
void WriteStderrLine(const std::string& program, const std::string& text, FILE* out = nullptr);
