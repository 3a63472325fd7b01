/*
 * Resolves and caches the program's folders: the executable path, the folder around it, and the
 * settings, local-data, user-data, log, temp and library folders derived from a TDefFileLocations
 * placement table. Every cached value lives in one state record guarded by one mutex; getters fill
 * it lazily, setters and InitAppDirs overwrite it, and DirForPlace with ExpandAppPath turns a
 * placement into an absolute folder ending in '/'. A second part picks a private temporary folder,
 * keyed by a hash of the settings folder, by testing candidates in order, and can later remove it.
 * Test hooks replace the executable path and the system temp folder.
 */
#include "infra/files/app_paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "infra/errors/error_numbers.h"
#include "infra/log/app_log.h"

namespace fs = std::filesystem;

const char kPathDelim[] = "/";

namespace {

// An empty optional means "not yet known" and is computed on the next read; a set empty string
// (SetLogDir or SetTempDataDir with "") stays cached as empty. The two override fields are test
// inputs that win over the real lookups.
struct TAppDirsState {
  std::optional<std::string> ExePathOverride;
  std::optional<std::string> ExePath;
  std::optional<std::string> SystemTempOverride;
  std::optional<TDefFileLocations> Locations;
  std::optional<std::string> SettingsDir, LocalDataDir, UserDataDir, LogDir, TempDataDir, LibDir;
};

std::recursive_mutex gLock;
TAppDirsState gState;

// An empty path becomes "/", the root.
std::string WithTrailingDelim(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// substr clamps, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Places each kind in its own AppDir subfolder (Data, Settings, LocalData, Log); used until
// InitAppDirs installs another table.
TDefFileLocations DisplayLocations() {
  TDefFileLocations loc;
  loc.InitType(dflAppSub);
  return loc;
}

// The lock is released while compute runs, so two threads may both compute; the first stored value
// wins and both callers return that stored value.
std::string Cached(std::optional<std::string> TAppDirsState::*field, std::string (*compute)()) {
  {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (gState.*field) return *(gState.*field);
  }
  std::string value = compute();
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (!(gState.*field)) gState.*field = value;
  return *(gState.*field);
}

// A place that points back at the user-data folder would loop; it falls back to AppDir.
std::string UserDataDirFromLocations() {
  // Relies on the enum order putting every user-data placement at or after cdpUsrDat_Log;
  // DirForPlace builds those from UserDataDir, which would call back here.
  const TCustomDirPlace place = DefFileLocations().UsrDatDirDefaultLocationX;
  if (place >= cdpUsrDat_Log) return AppDir();
  return DirForPlace(place, DefFileLocations().UsrDatDirOverrideX);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TDefFileLocations

void TDefFileLocations::InitType(TDefFileLocationType aType, bool aClearBefore) {
  // Resets every field, overrides included, before the placements are set.
  if (aClearBefore) {
    *this = TDefFileLocations();
    fCleared = true;
  }
  // dflAppSub gives each kind its own AppDir subfolder; any other type puts all of them in AppDir
  // itself. Override fields are left as they are.
  const bool sub = aType == dflAppSub;
  UsrDatDirDefaultLocationX = sub ? cdpApp_Data : cdpApp;
  IniFileDefaultLocationX = sub ? cdpApp_Settings : cdpApp;
  SetDatDirDefaultLocationX = sub ? cdpApp_Settings : cdpApp;
  LocalDataDefaultLocationX = sub ? cdpApp_LocalData : cdpApp;
  LogFileDefaultLocationX = sub ? cdpApp_Log : cdpApp;
}

// dfgtJson ignores the table and uses cdpDefault with no override, which DirForPlace maps to
// AppDir.
void TDefFileLocations::GetDefAppNameAndPath(TDefFileGetType aType, std::string& apath,
                                             std::string& afilenameonly) const {
  TDefaultFilePath result;
  switch (aType) {
    case dfgtIni:
      result = DefaultFilePath(IniFileDefaultLocationX, "ini", IniFileDefaultOverrideX);
      break;
    case dfgtLog:
      result = DefaultFilePath(LogFileDefaultLocationX, "log", LogFileDefaultOverrideX);
      break;
    case dfgtJson:
      result = DefaultFilePath(cdpDefault, "json");
      break;
  }
  apath = result.Folder;
  afilenameonly = result.FileName;
}

// Plain concatenation works because DefaultFilePath's folder always ends in '/'.
std::string TDefFileLocations::GetDefAppNameAndPathEasy(TDefFileGetType aType) const {
  std::string folder, name;
  GetDefAppNameAndPath(aType, folder, name);
  return folder + name;
}

// ---------------------------------------------------------------------------------------
// Executable

std::string AppExePath() {
  // The test override wins; otherwise the path is resolved once from /proc/self/exe and cached.
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (gState.ExePathOverride) return *gState.ExePathOverride;
  if (!gState.ExePath) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::current_path(ec) / "TavroDisplay";  // no /proc: a stable guess
    gState.ExePath = exe.lexically_normal().string();
  }
  return *gState.ExePath;
}

std::string AppDir() {
  // For example "/opt/app/bin/TavroDisplay" gives "/opt/app/bin/".
  return WithTrailingDelim(fs::path(AppExePath()).parent_path().string());
}

std::string AppExeName() {
  return fs::path(AppExePath()).filename().string();
}

// stem drops only the last extension: "tool.bin" gives "tool"; the .ini and .log names are built
// from it.
std::string AppExeBaseName() {
  return fs::path(AppExePath()).stem().string();
}

// ---------------------------------------------------------------------------------------
// Folders

const TDefFileLocations& DefFileLocations() {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  // Values read through the returned reference change when InitAppDirs or SetAppExePathForTests
  // replace the table.
  if (!gState.Locations) gState.Locations = DisplayLocations();
  return *gState.Locations;
}

std::string SettingsDir() {
  return Cached(&TAppDirsState::SettingsDir,
                [] { return DirForPlace(DefFileLocations().SetDatDirDefaultLocationX); });
}

std::string LocalDataDir() {
  return Cached(&TAppDirsState::LocalDataDir, [] {
    const TDefFileLocations& loc = DefFileLocations();
    return DirForPlace(loc.LocalDataDefaultLocationX, loc.LocalDataDefaultOverrideX);
  });
}

std::string UserDataDir() {
  return Cached(&TAppDirsState::UserDataDir, UserDataDirFromLocations);
}

// Not cached: follows whatever UserDataDir currently returns.
std::string UserTemplatesDir() {
  return UserDataDir() + "Templates/";
}
std::string LogDir() {
  return Cached(&TAppDirsState::LogDir, [] {
    const TDefFileLocations& loc = DefFileLocations();
    // Only the folder part; a folder in LogFileDefaultOverrideX wins over the placement.
    return DefaultFilePath(loc.LogFileDefaultLocationX, "log", loc.LogFileDefaultOverrideX).Folder;
  });
}

void SetLogDir(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  // An empty folder is stored as empty, so LogDir then returns "" instead of recomputing.
  gState.LogDir = folder.empty() ? folder : WithTrailingDelim(folder);
}

std::string TempDataDir() {
  // Defaults to the system temp folder until SetupTempDataDir or InitAppDirs store another.
  return Cached(&TAppDirsState::TempDataDir, SystemTempDir);
}

void SetTempDataDir(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  gState.TempDataDir = folder.empty() ? folder : WithTrailingDelim(folder);
}

std::string LibDir() {
  return Cached(&TAppDirsState::LibDir, [] { return AppDir() + "lib/"; });
}

// Not cached: TMPDIR is read on each call unless the test override is set; an empty TMPDIR counts
// as unset.
std::string SystemTempDir() {
  {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (gState.SystemTempOverride) return *gState.SystemTempOverride;
  }
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && *env ? env : "/tmp";
  return ExpandAppPath(folder);
}

// Every result goes through ExpandAppPath with AppDir as base, so a relative override such as
// "conf" becomes AppDir + "conf/". An unlisted place leaves result empty, which expands to AppDir
// itself.
std::string DirForPlace(TCustomDirPlace place, std::string_view overrideFolder) {
  std::string result;
  switch (place) {
    case cdpDefault:
      result = overrideFolder.empty() ? AppDir() : std::string(overrideFolder);
      break;
    case cdpApp:
    case cdpModule:
      result = AppDir();
      break;
    case cdpApp_Data:
      result = AppDir() + "Data/";
      break;
    case cdpApp_Log:
      result = AppDir() + "Log/";
      break;
    case cdpApp_Settings:
      result = AppDir() + "Settings/";
      break;
    case cdpApp_LocalData:
      result = AppDir() + "LocalData/";
      break;
    case cdpUsrDat_Log:
      result = UserDataDir() + "Log/";
      break;
    case cdpUsrDat_LocalData:
      result = UserDataDir() + "LocalData/";
      break;
    case cdpUsrDat_Settings:
      result = UserDataDir() + "Settings/";
      break;
  }
  return ExpandAppPath(result, AppDir());
}

// Example: path "../x" with base "/a/b/" becomes "/a/b/../x/" and normalizes to "/a/x/". Without a
// base, a relative path is made absolute against the current working directory. The result always
// ends in '/'.
std::string ExpandAppPath(std::string_view path, std::string_view base) {
  std::string p = path.empty() ? std::string("./") : WithTrailingDelim(std::string(path));
  if (!base.empty()) {
    const std::string b = WithTrailingDelim(std::string(base));
    if (StartsWith(p, "../"))
      p = b + p;
    else if (StartsWith(p, "./"))
      p = b + p.substr(2);
    else if (p[0] != '/')
      p = b + p;
  }
  fs::path result(p);
  if (!result.is_absolute()) {
    std::error_code ec;
    result = fs::absolute(result, ec);
  }
  // lexically_normal collapses "." and ".." on the text alone, without touching the disk.
  return WithTrailingDelim(result.lexically_normal().string());
}

// The override may give a folder, a name, both or neither; missing parts come from the placement
// and the executable base name. A folder taken from the override expands without a base, so a
// relative one resolves against the working directory. ".ini" and "ini" both give "<base>.ini".
TDefaultFilePath DefaultFilePath(TCustomDirPlace place, std::string_view extension,
                                 std::string_view overrideFile) {
  const fs::path over{std::string(overrideFile)};
  std::string folder = over.parent_path().string();
  std::string name = over.filename().string();
  if (folder.empty()) folder = DirForPlace(place);
  if (name.empty()) {
    std::string_view ext = extension;
    if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
    name = AppExeBaseName() + "." + std::string(ext);
  }
  return {ExpandAppPath(folder), name};
}

// folderKind 1 is AppDir, 2 is LocalDataDir, anything else LogDir for logs and SettingsDir
// otherwise; the name is always the executable base name, and any kind other than ini or log gets
// "json".
std::string AppFilePath(TDefFileGetType kind, int folderKind) {
  std::string folder;
  switch (folderKind) {
    case 1:
      folder = AppDir();
      break;
    case 2:
      folder = LocalDataDir();
      break;
    default:
      folder = kind == dfgtLog ? LogDir() : SettingsDir();
      break;
  }
  const char* ext = kind == dfgtIni ? "ini" : kind == dfgtLog ? "log" : "json";
  return folder + AppExeBaseName() + "." + ext;
}

std::string GetDefAppNameAndPathEasy(TDefFileGetType aType) {
  return DefFileLocations().GetDefAppNameAndPathEasy(aType);
}

void GetDefAppNameAndPath(TDefFileGetType aType, std::string& apath, std::string& afilenameonly) {
  DefFileLocations().GetDefAppNameAndPath(aType, apath, afilenameonly);
}

// An empty reason means writable (or no folder given). The walk climbs to the nearest existing
// ancestor, where a missing folder would be created.
std::string FolderNotWritableReason(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::path dir(folder);
  while (!dir.empty() && !fs::exists(dir, ec)) {
    fs::path parent = dir.parent_path();
    if (parent == dir) break;
    dir = parent;
  }
  // A relative path whose ancestors are all missing reduces to empty and is checked as the working
  // directory.
  if (dir.empty()) dir = ".";
  if (!fs::is_directory(dir, ec)) return dir.string() + " is not a folder";
  const std::string probe = (dir / (".write_test_" + std::to_string(::getpid()))).string();
  // O_EXCL never opens an existing file, and the pid in the name keeps concurrent processes apart.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return dir.string() + ": " + std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

bool ForceDir(const std::string& folder, bool raiseOnError) {
  // An empty folder counts as present and nothing is created; a relative one is made absolute
  // against the working directory.
  if (folder.empty()) return true;
  std::error_code ec;
  fs::path p(folder);
  if (!p.is_absolute()) p = fs::absolute(p, ec);
  if (fs::is_directory(p, ec)) return true;
  if (raiseOnError) {
    fs::create_directories(p);  // throws std::filesystem::filesystem_error
    return fs::is_directory(p);
  }
  // Failure is reported as false (not hidden as success) so that callers can fall back.
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

// The three cached folders are reset first so that user-data placements, which go through
// UserDataDir, see the new table instead of stale values. The final store also replaces any
// earlier temp folder with the system temp folder; LogDir is not touched.
void InitAppDirs(const TDefFileLocations& locations, bool lib64Layout) {
  {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gState.Locations = locations;
    gState.UserDataDir.reset();
    gState.SettingsDir.reset();
    gState.LocalDataDir.reset();
  }
  const std::string userData = UserDataDirFromLocations();
  const std::string settings = DirForPlace(locations.SetDatDirDefaultLocationX);
  const std::string localData =
      DirForPlace(locations.LocalDataDefaultLocationX, locations.LocalDataDefaultOverrideX);
  const std::string temp = SystemTempDir();
  const std::string lib = AppDir() + (lib64Layout ? "lib64/" : "lib/");
  std::lock_guard<std::recursive_mutex> lock(gLock);
  gState.UserDataDir = userData;
  gState.SettingsDir = settings;
  gState.LocalDataDir = localData;
  gState.TempDataDir = temp;
  // Linux reads the library search path only at process start (LD_LIBRARY_PATH, RPATH), so
  // the folder is only remembered here; the build's RPATH covers it.
  gState.LibDir = lib;
}

// ---------------------------------------------------------------------------------------
// Private temporary folder

namespace {

// Reads one byte more than expected, so extra content in the file makes the comparison fail.
bool ReadBack(const fs::path& file, std::string_view expected) {
  std::ifstream in(file, std::ios::binary);
  std::string got(expected.size() + 1, '\0');
  in.read(got.data(), static_cast<std::streamsize>(got.size()));
  got.resize(static_cast<size_t>(in.gcount()));
  return got == expected;
}

// Creates the folder and checks that a file in it can be written, appended and read back.
bool TestTempFolder(const std::string& folder, bool log) {
  bool ok = false;
  try {
    if (!ForceDir(folder, false)) {
      if (log)
        AppLog(nullptr, 0, "CreateDirIfNotExists: Direcory: \"" + folder + "\" cannot create!");
    } else {
      fs::path file = fs::path(folder) / "tmp.tmp";
      std::error_code ec;
      // Takes the first free name among tmp.tmp and tmp.001.tmp to tmp.999.tmp; when all exist it
      // ends on tmp.999.tmp and truncates it.
      for (int i = 1; fs::exists(file, ec) && i <= 999; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tmp.%03d.tmp", i);
        file = fs::path(folder) / name;
      }
      bool written = false;
      {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "WROK";
        out.flush();
        written = out.good();
      }
      // Write, read back, append, read back the whole file: both truncating writes and appends
      // must persist.
      bool step = written && ReadBack(file, "WROK");
      if (step) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "OKW2";
        out.flush();
        step = out.good();
      }
      ok = step && ReadBack(file, "WROKOKW2");
      // The test file is removed whatever the outcome.
      fs::remove(file, ec);
    }
  } catch (const std::exception&) {
    ok = false;  // any failure of the test means "not usable"
  }
  // The log line is "1" or "0" followed by the quoted folder.
  if (log) AppLogP(nullptr, 0, std::string(ok ? "1" : "0") + " \"" + folder + "\"");
  return ok;
}

std::string FreshTempFolder() {
  std::string pattern = SystemTempDir() + "tmpXXXXXX";
  // mkdtemp replaces the XXXXXX with unique characters and creates the folder; on failure the
  // shared name "tmp" in the system temp folder is used.
  if (::mkdtemp(pattern.data()) == nullptr) return SystemTempDir() + "tmp";
  return WithTrailingDelim(pattern);
}

}  // namespace

// Copies of the program with different settings folders get different keys and so different temp
// folders. Trailing '/' is stripped so "/a/" and "/a" hash alike. The key is 8 lowercase hex
// digits: the upper and lower 32 bits XORed.
std::string SettingsTempKey() {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(SettingsDir(), ec), ec);
  if (ec) p = fs::path(SettingsDir());
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // FNV-1a, 64 bits folded to 32: stable across runs and builds, unlike std::hash.
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char key[9];
  std::snprintf(key, sizeof key, "%08x", static_cast<unsigned>((h >> 32) ^ (h & 0xffffffffULL)));
  return key;
}

// Candidates, for example with base "/tmp/" and executable "TavroDisplay":
// "/tmp/Temp_RQ/TavroDisplay/<key>/", then the ".dir" variant, then a fresh mkdtemp folder, then
// the system temp folder. Each is stored before testing, so if all fail TempDataDir is left at the
// system temp folder.
bool SetupTempDataDir(bool logFailures) {
  std::string base = SystemTempDir();
  // A base that is only a root falls back to AppDir + "Temp/".
  if (fs::path(base).relative_path().empty()) base = AppDir() + "Temp/";  // a bare root
  base = ExpandAppPath(base);
  const std::string exeBase = AppExeBaseName();
  const std::string key = SettingsTempKey();

  struct TCandidate {
    int Number;
    std::string (*Make)(const std::string& base, const std::string& exeBase,
                        const std::string& key);
  };
  const TCandidate candidates[] = {
      {1, [](const std::string& b, const std::string& e,
             const std::string& k) { return b + "Temp_RQ/" + e + "/" + k + "/"; }},
      {2, [](const std::string& b, const std::string& e,
             const std::string& k) { return b + "Temp_RQ/" + e + ".dir/" + k + "/"; }},
      {3, [](const std::string&, const std::string&,
             const std::string&) { return FreshTempFolder(); }},
      {4,
       [](const std::string&, const std::string&, const std::string&) { return SystemTempDir(); }},
  };
  bool ok = false;
  for (const TCandidate& c : candidates) {
    const std::string folder = ExpandAppPath(c.Make(base, exeBase, key));
    SetTempDataDir(folder);
    // The first candidate logs its test line only with logFailures; later candidates always log
    // it.
    ok = TestTempFolder(folder, c.Number > 1 || logFailures);
    if (ok) break;
    if (logFailures) {
      // The first two failures are logged with number 0, later ones with kErrFileAccess.
      if (c.Number == 1)
        AppLog(nullptr, 0, "Nelze zapisovat do " + folder);
      else if (c.Number == 2)
        AppLog(nullptr, 0, "Nelze (2) zapisovat do " + folder);
      else
        AppLog(nullptr, kErrFileAccess,
               "Nelze (" + std::to_string(c.Number) + ") zapisovat do " + folder);
    }
  }
  return ok;
}

bool IsOwnTempDataDir() {
  const std::string dir = TempDataDir();
  const std::string exeBase = AppExeBaseName();
  const std::string key = SettingsTempKey();
  // Only the folder of this settings folder: a bare Temp_RQ/<base name>/ holds other copies'.
  for (const std::string& tail :
       {"Temp_RQ/" + exeBase + "/" + key + "/", "Temp_RQ/" + exeBase + ".dir/" + key + "/"}) {
    // Matches the end of TempDataDir against both layouts and requires at least three more
    // characters before the tail.
    if (dir.size() >= tail.size() + 3 &&
        dir.compare(dir.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

// Removes only folders recognized as this program's own, "<temp>/Temp_RQ/<base>/<key>", then tries
// its parent; Temp_RQ itself stays.
void RemoveOwnTempDataDir() {
  if (!IsOwnTempDataDir()) return;
  std::error_code ec;
  const fs::path own = fs::path(TempDataDir()).parent_path();  // drops the trailing separator
  fs::remove_all(own, ec);
  // Removes the parent only when empty (rmdir): another copy's folder keeps it.
  fs::remove(own.parent_path(), ec);
}

// ---------------------------------------------------------------------------------------
// Tests

void SetAppExePathForTests(const std::string& exePath) {
  // Clears every cached value, keeping only the temp override, so later calls recompute from the
  // new path; an empty path returns to the /proc lookup.
  std::lock_guard<std::recursive_mutex> lock(gLock);
  const auto systemTemp = gState.SystemTempOverride;
  gState = TAppDirsState();
  gState.SystemTempOverride = systemTemp;
  if (!exePath.empty()) gState.ExePathOverride = exePath;
}

void SetSystemTempDirForTests(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  // An empty folder clears the override, so TMPDIR is used again.
  if (folder.empty())
    gState.SystemTempOverride.reset();
  else
    gState.SystemTempOverride = WithTrailingDelim(folder);
}
