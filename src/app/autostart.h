#pragma once
// Start at login: the XDG autostart entry ($XDG_CONFIG_HOME/autostart/TavroDisplay.desktop)
// that --install-autostart writes and --remove-autostart removes.
#include <string>

// configHome (trailing separator) + "autostart/TavroDisplay.desktop".
std::string AutostartFilePath(const std::string& configHome);
// The desktop entry that starts `exePath` (absolute) at login.
std::string AutostartDesktopEntry(const std::string& exePath, const std::string& version);
// The Exec= form of a program path: quoted (with \ " ` $ escaped) when it holds a character
// the desktop entry format reserves; "%" doubled.
std::string DesktopExecQuote(const std::string& path);

// Writes the entry (folder created, file replaced whole). False with the reason in `message`;
// true with what was done.
bool InstallAutostart(const std::string& configHome, const std::string& exePath,
                      const std::string& version, std::string& message);
// Removes the entry; a missing entry is no error.
bool RemoveAutostart(const std::string& configHome, std::string& message);
