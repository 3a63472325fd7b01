#pragma once
// Start at login: the XDG autostart entry ($XDG_CONFIG_HOME/autostart/TavroDisplay.desktop)
// that --install-autostart writes and --remove-autostart removes.
#include <string>
#include <vector>

class TCmdLineRQ;

// configHome (trailing separator) + "autostart/TavroDisplay.desktop".
std::string AutostartFilePath(const std::string& configHome);
// The desktop entry that starts `exePath` (absolute) at login with `args` (each quoted for
// the Exec key on its own).
std::string AutostartDesktopEntry(const std::string& exePath, const std::string& version,
                                  const std::vector<std::string>& args = {});
// The options of this run that the started display should get too: -screen=, -fullscreen,
// -formpos=, -mode=, -port= and -discport=, in that order. -code= is left out (the entry is
// a plain file that anyone who can read the folder reads); `note` then says so.
std::vector<std::string> AutostartRunArgs(const TCmdLineRQ& cmd, std::string& note);
// The Exec= form of a program path: quoted (with \ " ` $ escaped) when it holds a character
// the desktop entry format reserves; "%" doubled.
std::string DesktopExecQuote(const std::string& path);

// Writes the entry (folder created, file replaced whole). False with the reason in `message`;
// true with what was done.
bool InstallAutostart(const std::string& configHome, const std::string& exePath,
                      const std::string& version, std::string& message,
                      const std::vector<std::string>& args = {});
// Removes the entry; a missing entry is no error.
bool RemoveAutostart(const std::string& configHome, std::string& message);
