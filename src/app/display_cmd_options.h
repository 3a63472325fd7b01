#pragma once
// Command-line options of the display program: the usage text and the server options that
// override the settings file for one run (tests, trying a display out).
#include <cstdint>
#include <optional>
#include <string>

#include "app/display_settings.h"

class TCmdLineRQ;

// The --help text.
std::string DisplayUsageText(const std::string& programName);
// True for "--help", "-help", "-h", "/?" and "-?".
bool DisplayHelpRequested(const TCmdLineRQ& cmd);

// -mode=udp|tcp|http, -port=N, -code=123-456, -discport=N as given on the command line.
// They override the settings file for this run only: the file keeps its own values for
// these keys unless they are changed in the running program (see TTavroDspFrm).
struct TDisplayCmdOverrides {
  std::optional<TTDServerMode> ServerMode;  // an unknown mode text gives tdsmUnknown
  std::optional<uint16_t> ServerPort;
  std::optional<std::string> DataSecurityCode;
  std::optional<uint16_t> DiscoveryPort;
  bool operator==(const TDisplayCmdOverrides&) const = default;
};

TDisplayCmdOverrides ReadDisplayCmdOptions(const TCmdLineRQ& cmd);
// Puts the given overrides into `settings`.
void ApplyDisplayCmdOverrides(const TDisplayCmdOverrides& overrides, TDisplaySettings& settings);
// Both steps at once. An unknown mode text gives tdsmUnknown (the start then reports it).
void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings);
