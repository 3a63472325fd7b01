#pragma once
// Where the program keeps its files. Portable: beside the program (Settings/, Log/,
// LocalData/). Installed: the program runs from <prefix>/bin/ with <prefix>/share/tavrodisplay/
// beside it, or its folder cannot be written; then settings live under $XDG_CONFIG_HOME and
// log and local data under $XDG_STATE_HOME. Decided by the layout, not by who runs it: root
// can write /usr/bin, and a copy of the program alone in a folder stays portable.
#include <string>

#include "infra/files/app_paths.h"

// The folder name below the XDG folders.
inline constexpr const char* kInstallFolderName = "TavroDisplay";
// The folder below <prefix>/share/ that marks an installed layout.
inline constexpr const char* kInstallShareName = "tavrodisplay";

struct TInstallLayout {
  bool Installed = false;
  std::string Reason;      // why, in words (for --help and the log)
  std::string ConfigRoot;  // $XDG_CONFIG_HOME/TavroDisplay/ (installed only)
  std::string StateRoot;   // $XDG_STATE_HOME/TavroDisplay/ (installed only)
};

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config/ (trailing separator).
std::string XdgConfigHome();
// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state/.
std::string XdgStateHome();

// The layout for a program in `appDir` (trailing separator).
TInstallLayout DetectInstallLayout(const std::string& appDir);
// The file locations of a layout: portable = the sub-folders of the program's folder;
// installed = settings in ConfigRoot/Settings/ (user data ConfigRoot, place
// cdpUsrDat_Settings), log in StateRoot/Log/ and local data in StateRoot/LocalData/ through
// the log-file and local-data overrides.
TDefFileLocations LocationsForLayout(const TInstallLayout& layout);

// Installed: creates ConfigRoot and StateRoot when missing, readable by their owner only (the
// XDG rule for folders a program creates; the settings hold the access code, the security
// file the TLS key). Existing folders keep their mode. False when one could not be created.
bool CreatePrivateFolders(const TInstallLayout& layout);

// Lines naming the mode and the folders in use, for --help and the log, after InitAppDirs
// or from a locations record before it.
std::string FoldersInUseText(const TInstallLayout& layout, const TDefFileLocations& locations);
