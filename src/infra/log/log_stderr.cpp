/*
 * Mirrors error-level log lines to stderr, one line each, as "<program>: prefix text":
 * EchoLogErrorsToStderr installs the log's after-providers hook, which filters with IsErrorLogLine
 * and formats with StderrLine.
 */
#include "infra/log/log_stderr.h"

#include "infra/log/log_data.h"
#include "infra/log/log_rq.h"

namespace {

// Replaces each CR and LF by a space, so "a\r\nb" becomes "a  b" and one message stays one stderr
// line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

bool IsErrorLogLine(const TLogData& d) {
  return d.fIsErrorNotInfo || (d.LogDataOpts & ldoException) != 0;
}

std::string StderrLine(const std::string& program, const TLogData& d) {
  std::string line = program + ": ";
  if (!d.LD_TextPrefix.empty()) line += d.LD_TextPrefix + " ";
  return line + OneLine(d.LD_Text) + "\n";
}

void EchoLogErrorsToStderr(TLogRQBase& log, const std::string& program, FILE* out) {
  // Replaces any earlier after-providers hook; program is copied into the lambda, so the caller's
  // string may go away.
  log.OnAfterProviders = [program, out](const TLogData& d) {
    if (!IsErrorLogLine(d)) return;
    const std::string line = StderrLine(program, d);
    // One write per line, so lines of several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), out ? out : stderr);
  };
}

void WriteStderrLine(const std::string& program, const std::string& text, FILE* out) {
  const std::string line = program + ": " + OneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), out ? out : stderr);
}
