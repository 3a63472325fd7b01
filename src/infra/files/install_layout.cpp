/*
 * Decides whether the program runs installed or portable and turns that decision into folder
 * locations. DetectInstallLayout inspects the program folder, and LocationsForLayout maps an
 * installed layout onto XDG config and state folders. CreatePrivateFolders makes the two roots
 * owner-only. FoldersInUseText describes the resulting folders for the user and reads the
 * locations record itself, so it can run before InitAppDirs.
 */
#include "infra/files/install_layout.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  // HOME counts only when absolute; otherwise the password database entry is used, and "/" as a
  // last resort.
  if (home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// XDG: a relative value is invalid and is ignored.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  // The result is normalised and given a trailing slash: with XDG_STATE_HOME unset and HOME
  // "/home/u", the state folder is "/home/u/.local/state/".
  if (value && *value == '/') return WithSlash(fs::path(value).lexically_normal().string());
  return WithSlash(fs::path(HomeDir()).append(homeRelative).lexically_normal().string());
}

}  // namespace

std::string XdgConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string XdgStateHome() {
  return XdgFolder("XDG_STATE_HOME", ".local/state");
}

TInstallLayout DetectInstallLayout(const std::string& appDir) {
  TInstallLayout layout;
  fs::path dir = fs::path(appDir).lexically_normal();
  // A trailing "/" leaves an empty file name after normalising; dropping it makes "/usr/bin/"
  // compare as "bin".
  if (dir.filename().empty()) dir = dir.parent_path();
  std::error_code ec;
  // Example: a program in "/usr/bin/" counts as installed when "/usr/share/" + kInstallShareName
  // is a folder.
  if (dir.filename() == "bin" &&
      fs::is_directory(dir.parent_path() / "share" / kInstallShareName, ec)) {
    layout.Installed = true;
    layout.Reason = "installed under " + dir.parent_path().string();
  } else if (::access(dir.c_str(), W_OK) != 0) {
    layout.Installed = true;
    layout.Reason = "program folder " + dir.string() + " is not writable";
  } else {
    layout.Reason = "portable, folders beside the program";
  }
  if (layout.Installed) {
    layout.ConfigRoot = XdgConfigHome() + kInstallFolderName + "/";
    layout.StateRoot = XdgStateHome() + kInstallFolderName + "/";
  }
  return layout;
}

TDefFileLocations LocationsForLayout(const TInstallLayout& layout) {
  TDefFileLocations loc;
  // A portable layout returns these InitType(dflAppSub) locations unchanged.
  loc.InitType(dflAppSub, false);
  if (!layout.Installed) return loc;
  // User data goes to ConfigRoot with the settings below it, while local data and the log go to
  // subfolders of StateRoot.
  loc.UsrDatDirDefaultLocationX = cdpDefault;
  loc.UsrDatDirOverrideX = layout.ConfigRoot;
  loc.IniFileDefaultLocationX = cdpUsrDat_Settings;
  loc.SetDatDirDefaultLocationX = cdpUsrDat_Settings;
  loc.LocalDataDefaultLocationX = cdpDefault;
  loc.LocalDataDefaultOverrideX = layout.StateRoot + "LocalData/";
  loc.LogFileDefaultLocationX = cdpDefault;
  loc.LogFileDefaultOverrideX = layout.StateRoot + "Log/";
  return loc;
}

bool CreatePrivateFolders(const TInstallLayout& layout) {
  if (!layout.Installed) return true;
  bool ok = true;
  for (const std::string& folder : {layout.ConfigRoot, layout.StateRoot}) {
    std::error_code ec;
    fs::path p = fs::path(folder).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    if (fs::is_directory(p, ec)) continue;
    // Parents are created with default permissions and their errors are ignored; only the last
    // folder is made with mode 0700, less the umask.
    fs::create_directories(p.parent_path(), ec);
    // A folder made meanwhile by another process still counts as success.
    if (::mkdir(p.c_str(), 0700) != 0 && !fs::is_directory(p, ec)) ok = false;
  }
  return ok;
}

std::string FoldersInUseText(const TInstallLayout& layout, const TDefFileLocations& locations) {
  // A cdpDefault user-data place with an override is shown as that override expanded to an
  // absolute folder.
  const std::string userData =
      locations.UsrDatDirDefaultLocationX == cdpDefault && !locations.UsrDatDirOverrideX.empty()
          ? ExpandAppPath(locations.UsrDatDirOverrideX)
          : DirForPlace(locations.UsrDatDirDefaultLocationX);
  // Settings below the user-data folder are named from the record, so the text is right
  // before InitAppDirs has fixed the folders.
  const std::string settings = locations.SetDatDirDefaultLocationX == cdpUsrDat_Settings
                                   ? userData + "Settings/"
                                   : DirForPlace(locations.SetDatDirDefaultLocationX);
  const std::string localData =
      DirForPlace(locations.LocalDataDefaultLocationX, locations.LocalDataDefaultOverrideX);
  // Only the folder is used; an override ending in "/", like StateRoot + "Log/", is itself that
  // folder.
  const std::string log =
      DefaultFilePath(locations.LogFileDefaultLocationX, "log", locations.LogFileDefaultOverrideX)
          .Folder;
  // Example start of the text: "Folders (installed mode: installed under /usr):".
  return std::string("Folders (") + (layout.Installed ? "installed mode: " : "") + layout.Reason +
         "):\n  settings and security file: " + settings + "\n  log: " + log +
         "\n  local data: " + localData + "\n";
}
