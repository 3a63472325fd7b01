#pragma once
// Certificate summary of a security file: issuer and validity of each server certificate,
// with a warning when one has expired or expires within 30 days. Logged when the HTTPS
// server starts; never stops it from starting.
#include <ctime>
#include <string>

#include "infra/log/app_log.h"

struct TSecurityFileSummary {
  bool AllValid = false;  // every certificate valid for 30 days or more
  std::string Text;
};

inline constexpr int kCertWarningDays = 30;

TSecurityFileSummary SecurityFileCertificateSummary(const std::string& path, std::time_t now);
// Logs the summary: as information ("Certificate Info:" + text, number 1) when all are
// valid, else as an error with number 4.
void LogSecurityFileCertificateSummary(const std::string& path, const TLogProc& log = AppLog,
                                       TLogSender sender = nullptr);
