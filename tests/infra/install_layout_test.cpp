/*
 * Checks how the program decides between installed and portable mode from its folder, and where
 * each mode puts settings, data, state and logs. Each test starts from reset startup state, a
 * scratch system temp folder and a one-word command line. TEnvVar members point XDG_CONFIG_HOME
 * and XDG_STATE_HOME into the scratch folder and put the variables back when the fixture is
 * destroyed. TearDown shuts the app down and clears the test overrides, so the next test starts
 * from none of them.
 */
#include "infra/files/install_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "infra/app_startup.h"
#include "infra/cmd_line.h"
#include "infra/errors/error_texts.h"
#include "infra/log/app_log.h"
#include "infra/log/log_rq.h"
#include "log_test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvVar {
 public:
  // The old value is copied before setenv or unsetenv, since the text getenv returns need not
  // survive a change to the environment; an empty optional removes the variable for the test.
  TEnvVar(const char* name, std::optional<std::string> value) : fName(name) {
    if (const char* old = std::getenv(name)) fOld = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Restores the variable as found, removing it if it was unset. Nested objects naming the same
  // variable therefore undo in reverse order, as the inner scope of the XDG test relies on.
  ~TEnvVar() {
    if (fOld)
      setenv(fName, fOld->c_str(), 1);
    else
      unsetenv(fName);
  }

 private:
  // Kept as a pointer, not copied; every caller here passes a string literal.
  const char* fName;
  std::optional<std::string> fOld;
};

class InstallLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppStartupForTests();
    SetSystemTempDirForTests(fDir.Str() + "systemp/");
    fs::create_directories(fDir.Path() / "systemp");
    CmdLineSetForTests({"TavroDisplay"});
  }
  void TearDown() override {
    AppShutdown();
    ResetAppStartupForTests();
    SetAppExePathForTests("");
    SetSystemTempDirForTests("");
    SetErrorTable({});
  }
  TScratchDir fDir;
  // Built after fDir, so fDir.Str() is ready; these absolute paths are what the installed-mode
  // roots are built from.
  TEnvVar fConfig{"XDG_CONFIG_HOME", fDir.Str() + "xdg-config"};
  TEnvVar fState{"XDG_STATE_HOME", fDir.Str() + "xdg-state"};
};

TEST_F(InstallLayoutTest, DecidedByTheLayout) {
  fs::create_directories(fDir.Path() / "usr/bin");
  fs::create_directories(fDir.Path() / "usr/share/tavrodisplay");
  fs::create_directories(fDir.Path() / "opt/bin");  // a bin/ without share/tavrodisplay/
  fs::create_directories(fDir.Path() / "portable");
  struct TCase {
    std::string dir;
    bool installed;
  };
  // A bin folder whose parent holds share/tavrodisplay/ counts as installed, with or without a
  // trailing slash; a bin/ without it, or another writable folder, is portable.
  const TCase cases[] = {
      {fDir.Str() + "usr/bin/", true},
      {fDir.Str() + "usr/bin", true},
      {fDir.Str() + "opt/bin/", false},
      {fDir.Str() + "portable/", false},
      // A folder that cannot be written (here: does not exist) counts as installed.
      {fDir.Str() + "gone/", true},
  };
  for (const auto& c : cases) {
    TInstallLayout layout = DetectInstallLayout(c.dir);
    EXPECT_EQ(layout.Installed, c.installed) << c.dir << ": " << layout.Reason;
    // Only installed layouts are checked for roots, each being its XDG folder plus
    // "TavroDisplay/".
    if (!c.installed) continue;
    EXPECT_EQ(layout.ConfigRoot, fDir.Str() + "xdg-config/TavroDisplay/");
    EXPECT_EQ(layout.StateRoot, fDir.Str() + "xdg-state/TavroDisplay/");
  }
}

TEST_F(InstallLayoutTest, XdgFoldersFallBackToHomeAndIgnoreRelativeValues) {
  // HOME matters only where an XDG variable is missing or relative; the relative XDG_STATE_HOME is
  // ignored like an unset one, so both fall back under HOME.
  TEnvVar home("HOME", fDir.Str() + "home");
  {
    TEnvVar c("XDG_CONFIG_HOME", std::nullopt);
    TEnvVar s("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(XdgConfigHome(), fDir.Str() + "home/.config/");
    EXPECT_EQ(XdgStateHome(), fDir.Str() + "home/.local/state/");
  }
  // With c and s destroyed, XDG_CONFIG_HOME is the fixture's value again.
  EXPECT_EQ(XdgConfigHome(), fDir.Str() + "xdg-config/");
}

TEST_F(InstallLayoutTest, InstalledStartupUsesTheXdgFolders) {
  fs::create_directories(fDir.Path() / "usr/bin");
  fs::create_directories(fDir.Path() / "usr/share/tavrodisplay");
  SetAppExePathForTests(fDir.Str() + "usr/bin/TavroDisplay");
  const std::string config = fDir.Str() + "xdg-config/TavroDisplay/";
  const std::string state = fDir.Str() + "xdg-state/TavroDisplay/";
  // A first start: neither XDG folder of the program exists yet.
  AppStartup();
  // A second start in the same test: startup is shut down and reset, and the exe path is set again
  // before it.
  AppShutdown();
  ResetAppStartupForTests();
  SetAppExePathForTests(fDir.Str() + "usr/bin/TavroDisplay");
  fs::create_directories(config + "Settings");
  // Written between the two starts, so the second start finds an existing Settings folder and ini
  // file.
  std::ofstream(config + "Settings/TavroDisplay.ini") << "[General]\r\nLogToFileLevel=3\r\n";

  AppStartup();
  AppStartupLogFolders();
  EXPECT_EQ(UserDataDir(), config);
  EXPECT_EQ(SettingsDir(), config + "Settings/");
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtIni), config + "Settings/TavroDisplay.ini");
  EXPECT_EQ(AppFilePath(dfgtIni, 0), config + "Settings/TavroDisplay.ini");
  EXPECT_EQ(LocalDataDir(), state + "LocalData/");
  EXPECT_EQ(LogDir(), state + "Log/");
  AppLog(nullptr, 0, "hello");
  // Flushed before the log file is read, so the checks below see every line logged so far.
  AppLogFlush();
  // The first lines name the folders; nothing is written beside the program.
  std::string log = ReadAll(state + "Log/TavroDisplay.log");
  EXPECT_NE(log.find("installed mode"), std::string::npos) << log;
  EXPECT_NE(log.find("settings and security file: " + config + "Settings/"), std::string::npos);
  EXPECT_NE(log.find("hello"), std::string::npos);
  // Folders the program creates are its user's alone; existing ones keep their mode.
  for (const std::string& folder : {config, state})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  // Installed mode must leave the program's own folder untouched.
  EXPECT_FALSE(fs::exists(fDir.Path() / "usr/bin/Settings"));
  EXPECT_FALSE(fs::exists(fDir.Path() / "usr/bin/Log"));
}

TEST_F(InstallLayoutTest, PortableStartupKeepsTheFoldersBesideTheProgram) {
  fs::create_directories(fDir.Path() / "app");
  SetAppExePathForTests(fDir.Str() + "app/TavroDisplay");
  AppStartup();
  EXPECT_EQ(SettingsDir(), fDir.Str() + "app/Settings/");
  EXPECT_EQ(LocalDataDir(), fDir.Str() + "app/LocalData/");
  EXPECT_EQ(LogDir(), fDir.Str() + "app/Log/");
  EXPECT_EQ(UserDataDir(), fDir.Str() + "app/Data/");
  // Builds the folder report from a freshly detected layout and the locations derived from it; in
  // portable mode the text names the mode and the Log folder beside the program.
  std::string text = FoldersInUseText(DetectInstallLayout(AppDir()),
                                      LocationsForLayout(DetectInstallLayout(AppDir())));
  EXPECT_NE(text.find("portable"), std::string::npos) << text;
  EXPECT_NE(text.find("log: " + fDir.Str() + "app/Log/"), std::string::npos) << text;
}

}  // namespace
