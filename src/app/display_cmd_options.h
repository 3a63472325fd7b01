#pragma once
// Command-line options of the display program: usage text and the server options that stand
// in for the settings file until the settings store is wired in.
#include <string>

#include "app/display_settings.h"

class TCmdLineRQ;

// The --help text.
std::string DisplayUsageText(const std::string& programName);
// True for "--help", "-help", "-h", "/?" and "-?".
bool DisplayHelpRequested(const TCmdLineRQ& cmd);
// -mode=udp|tcp|http, -port=N, -code=123-456, -discport=N override the settings. An unknown
// mode text gives tdsmUnknown (the start then reports it).
void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings);
