#pragma once
// Command-line options of the display program: the usage text and the server options that
// override the settings file for one run (tests, trying a display out).
#include <cstdint>
#include <optional>
#include <string>

#include "app/settings/display_settings.h"

class TCmdLineRQ;

// The --help text; `foldersText` (the folders in use) is appended when given.
std::string DisplayUsageText(const std::string& programName, const std::string& foldersText = {});
// True for "--help", "-help", "-h", "/?" and "-?".
bool DisplayHelpRequested(const TCmdLineRQ& cmd);

// What a run does besides showing the display: the first of these options given wins.
enum TDisplayAction {
  daRun,
  daHelp,              // --help
  daVersion,           // --version
  daListScreens,       // --list-screens
  daInstallAutostart,  // --install-autostart
  daRemoveAutostart,   // --remove-autostart
  daSetAdminPassword,  // --set-admin-password FILE
};
TDisplayAction DisplayActionFor(const TCmdLineRQ& cmd);
// "TavroDisplay 2.0.0".
std::string DisplayVersionText();
// "udp", "tcp", "http" and "https" (the HTTP mode is HTTPS), without regard to case.
std::optional<TTDServerMode> ServerModeFromCmdText(std::string_view text);
// Checks the options whose bad values must stop the start (exit code 2): -mode, -port,
// -code, -discport and -screen values, and "--" options that neither this program nor Qt
// reads (after --webEngineArgs everything is the web view's). Single-dash unknown options
// are ignored. False with the reason.
bool CheckDisplayCmdOptions(const TCmdLineRQ& cmd, std::string& error);

// -mode=udp|tcp|http, -port=N, -code=123-456, -discport=N as given on the command line.
// They override the settings file for this run only: the file keeps its own values for
// these keys unless they are changed in the running program (SettingsForFile).
struct TDisplayCmdOverrides {
  std::optional<TTDServerMode> ServerMode;  // an unknown mode text gives tdsmUnknown
  std::optional<uint16_t> ServerPort;
  std::optional<std::string> DataSecurityCode;
  std::optional<uint16_t> DiscoveryPort;
  // -screen=NAME|N and -fullscreen: for this run only, never written to the file.
  std::optional<std::string> Screen;
  bool FullScreen = false;
  bool operator==(const TDisplayCmdOverrides&) const = default;
};

TDisplayCmdOverrides ReadDisplayCmdOptions(const TCmdLineRQ& cmd);
// Puts the given overrides into `settings`.
void ApplyDisplayCmdOverrides(const TDisplayCmdOverrides& overrides, TDisplaySettings& settings);
// The settings to write back to the file: a command-line value still in force is not the
// user's choice, so the file keeps its own value (from `fileSettings`) for that key; a value
// changed in the running program since is written.
TDisplaySettings SettingsForFile(const TDisplaySettings& current,
                                 const TDisplaySettings& fileSettings,
                                 const TDisplayCmdOverrides& overrides);
// Both steps at once. An unknown mode text gives tdsmUnknown (the start then reports it).
void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings);
