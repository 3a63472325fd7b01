#pragma once
// Application folders and default file names. Every folder is an absolute path ending with
// the platform separator ("/" on Linux). Values are computed on first use and cached; the
// settings, local-data, user-data and library folders are fixed by InitAppDirs at start-up.
// Used from the UI thread only.
#include <string>
#include <string_view>

// Folder kinds that settings can name.
enum TCustomDirPlace {
  cdpDefault,
  cdpApp,
  cdpModule,
  cdpApp_Data,
  cdpApp_Log,
  cdpApp_Settings,
  cdpApp_LocalData,
  cdpUsrDat_Log,
  cdpUsrDat_LocalData,
  cdpUsrDat_Settings
};

// dflApp: everything in the application folder; dflAppSub: sub-folders of it.
enum TDefFileLocationType { dflApp, dflAppSub };

// Default file kinds; extensions "ini", "log", "json".
enum TDefFileGetType { dfgtIni, dfgtLog, dfgtJson };

// Platform path separator as text ("/" on Linux, "\" on Windows).
extern const char kPathDelim[];

struct TDefFileLocations {
  bool fCleared = false;
  TCustomDirPlace UsrDatDirDefaultLocationX = cdpApp;
  TCustomDirPlace IniFileDefaultLocationX = cdpApp;
  std::string IniFileDefaultOverrideX;  // optional ini file path or name
  TCustomDirPlace SetDatDirDefaultLocationX = cdpApp;
  TCustomDirPlace LocalDataDefaultLocationX = cdpApp;
  TCustomDirPlace LogFileDefaultLocationX = cdpApp;
  std::string LogFileDefaultOverrideX;  // optional log file path or name
  // Folders for the place cdpDefault of the user-data and local-data folders (installed
  // mode puts them under the XDG folders); empty = AppDir.
  std::string UsrDatDirOverrideX;
  std::string LocalDataDefaultOverrideX;

  // Sets the location fields for aType; the overrides are cleared only with aClearBefore.
  void InitType(TDefFileLocationType aType, bool aClearBefore = false);
  // Folder (with trailing separator) and file name of the default file of a kind.
  void GetDefAppNameAndPath(TDefFileGetType aType, std::string& apath,
                            std::string& afilenameonly) const;
  // Folder + file name.
  std::string GetDefAppNameAndPathEasy(TDefFileGetType aType) const;
};

// Result of DefaultFilePath.
struct TDefaultFilePath {
  std::string Folder;    // absolute, trailing separator
  std::string FileName;  // name only
  std::string FullPath() const { return Folder + FileName; }
};

// --- executable ---
std::string AppExePath();      // full path of the running executable
std::string AppDir();          // its folder
std::string AppExeName();      // its file name with extension
std::string AppExeBaseName();  // its file name without the last extension

// --- folders ---
std::string SettingsDir();
std::string LocalDataDir();
std::string UserDataDir();
// Fixed folders below UserDataDir.
std::string UserTemplatesDir();
std::string LogDir();
// Why files cannot be created in `folder` (a folder that does not exist yet is judged by the
// nearest one that does, and is not created); empty when they can. Tries a real file, so it
// holds for root and read-only mounts alike.
std::string FolderNotWritableReason(const std::string& folder);
void SetLogDir(const std::string& folder);  // set by the log set-up from the log file path
std::string TempDataDir();                  // empty when no candidate passed the write test
void SetTempDataDir(const std::string& folder);
std::string LibDir();

// The folder of a place; `overrideFolder` is used by cdpDefault when not empty.
std::string DirForPlace(TCustomDirPlace place, std::string_view overrideFolder = {});
// Absolute, normalised folder with trailing separator. Empty path = ".". With a base,
// relative paths ("x", "./x", "../x") are taken below the base; absolute ones are kept.
// Without a base, relative paths are taken from the current folder.
std::string ExpandAppPath(std::string_view path, std::string_view base = {});
// Folder = folder part of `overrideFile` or DirForPlace(place); name = name part of
// `overrideFile` or AppExeBaseName + "." + extension (a leading "." is not doubled).
TDefaultFilePath DefaultFilePath(TCustomDirPlace place, std::string_view extension,
                                 std::string_view overrideFile = {});
// Folder of `folderKind` + AppExeBaseName + "." + the kind's extension; folder kind 0 = by
// file kind (SettingsDir for ini and json, LogDir for log), 1 = AppDir, 2 = LocalDataDir.
std::string AppFilePath(TDefFileGetType kind, int folderKind = 0);
// Default file of a kind through the process-wide locations record (set by InitAppDirs;
// before that the display's choice, InitType(dflAppSub)).
std::string GetDefAppNameAndPathEasy(TDefFileGetType aType);
void GetDefAppNameAndPath(TDefFileGetType aType, std::string& apath, std::string& afilenameonly);
// The process-wide locations record.
const TDefFileLocations& DefFileLocations();

// Creates the folder with all missing parents. Empty folder counts as existing. With
// raiseOnError false an error while creating is swallowed and the result is true; with it
// set the error (std::filesystem::filesystem_error) propagates. A relative folder is made
// absolute first.
bool ForceDir(const std::string& folder, bool raiseOnError);

// Fixes UserDataDir, SettingsDir, LocalDataDir, LibDir ("lib/" or "lib64/") and a first
// TempDataDir (the system's temporary folder); also keeps `locations` as the process-wide
// record. Creates no folder.
void InitAppDirs(const TDefFileLocations& locations, bool lib64Layout = false);

// Chooses the private temporary folder: base/Temp_RQ/<base name>/<key>/, then
// .../<base name>.dir/<key>/ (key: SettingsTempKey), then a fresh "tmp..." folder in the system
// temporary folder, then that folder itself; the first that passes a create/write/read-back
// test is kept. Returns whether the last tried passed (TempDataDir stays the last tried).
bool SetupTempDataDir(bool logFailures);
// True when TempDataDir is one of the program's own Temp_RQ folders for the current settings
// folder (deleted at shutdown).
bool IsOwnTempDataDir();
// Deletes the own temporary folder (IsOwnTempDataDir) and its Temp_RQ/<base name> parent when
// no other settings folder's copy has one there. Nothing else is touched.
void RemoveOwnTempDataDir();
// Eight hex digits naming the settings folder (by its real path): copies run from different
// settings folders get different temporary folders, so the first to exit keeps the others'.
std::string SettingsTempKey();

// The system's temporary folder (TMPDIR, else /tmp), absolute, trailing separator.
std::string SystemTempDir();

// --- for tests ---
// Pretends the executable is `exePath` and forgets every cached or fixed folder (settings,
// local data, user data, log, temp, lib) and the locations record. Empty = the real one.
void SetAppExePathForTests(const std::string& exePath);
// Overrides SystemTempDir (empty = the real one).
void SetSystemTempDirForTests(const std::string& folder);
