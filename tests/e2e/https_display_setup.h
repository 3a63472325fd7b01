#pragma once
// What the HTTPS end-to-end tests share: a display folder set up for HTTPS mode (settings file
// and a security file from the tests' key pair), and memory figures of the running program.
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "display_process.h"
#include "infra/secure/secured_text.h"
#include "net/http_test_support.h"
#include "net/tls/security_file.h"

namespace display_e2e {

// HTTPS mode on `port` with access code `code`, detail logging; `extraSettings` are further
// "Key=value\r\n" lines of [Settings].
inline void WriteHttpsDisplaySettings(const TDisplayProcess& proc, uint16_t port,
                                      const std::string& code,
                                      const std::string& extraSettings = {}) {
  std::ofstream(proc.SettingsFile()) << "[Settings]\r\nServerMode=http\r\nServerPort=" << port
                                     << "\r\nSecuredHash=" << SecuredTextEncode(code) << "\r\n"
                                     << extraSettings << "\r\n[General]\r\nLogToFileLevel=9\r\n";
  std::string xml;
  const auto& pair = httptest::ServerPair();
  TSecurityXML().SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
  std::ofstream(proc.SettingsDir() / std::string(kSecurityFileName)) << xml;
}

// A figure of /proc/<pid>/status in KiB ("VmRSS:", "VmHWM:"); 0 when the process is gone.
inline long ProcStatusKib(pid_t pid, std::string_view key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

}  // namespace display_e2e
