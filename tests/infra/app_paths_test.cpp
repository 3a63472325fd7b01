/*
 * Tests the application path helpers. Each test points the executable path and the system
 * temporary folder into a fresh scratch folder, then checks how a TDefFileLocations layout passed
 * to InitAppDirs places the settings, data, log and library folders. It also checks how
 * DirForPlace and ExpandAppPath resolve and normalise paths. The last group covers how
 * SetupTempDataDir picks and probes a temporary folder keyed to the settings folder, and how
 * RemoveOwnTempDataDir deletes it again. All of this is process-wide state, so a test that needs
 * another executable location or layout sets it again itself and calls InitAppDirs again.
 */
#include "infra/files/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "infra/log/app_log.h"
#include "infra/log/log_rq.h"
#include "ini_test_support.h"
#include "log_test_support.h"

namespace fs = std::filesystem;

namespace {

// Every test pretends the executable lives in a fresh folder.
class AppPathsTest : public ::testing::Test {
 protected:
  // The system temporary folder must exist before SetupTempDataDir is called, or its first
  // candidate could not be made below it. The executable itself is never written; only its path is
  // set.
  void SetUp() override {
    fApp = fTmp.Dir() + "app/";
    fs::create_directories(fApp);
    SetSystemTempDirForTests(fTmp.Dir() + "systmp");
    fs::create_directories(fTmp.Dir() + "systmp");
    SetAppExePathForTests(fApp + "TavroDisplay.exe");
  }
  // Empty strings undo both overrides. RealExecutableByDefault shows that an empty executable path
  // means the one read from /proc/self/exe.
  void TearDown() override {
    SetAppExePathForTests("");
    SetSystemTempDirForTests("");
  }

  // fApp always ends in a slash, because AppDir is expected to keep its trailing slash and most
  // expectations below are built as fApp plus a relative part.
  testsupport::TTempDir fTmp;
  std::string fApp;
};

TEST_F(AppPathsTest, ExecutableNames) {
  EXPECT_EQ(AppExePath(), fApp + "TavroDisplay.exe");
  EXPECT_EQ(AppDir(), fApp);
  EXPECT_EQ(AppExeName(), "TavroDisplay.exe");
  EXPECT_EQ(AppExeBaseName(), "TavroDisplay");
  // With "My.Program.x" only the text after the last dot is cut, so the base name is "My.Program".
  SetAppExePathForTests(fApp + "My.Program.x");
  EXPECT_EQ(AppExeBaseName(), "My.Program");  // only the last extension goes
}

TEST_F(AppPathsTest, RealExecutableByDefault) {
  SetAppExePathForTests("");
  // With the override cleared, the path is the target of the /proc/self/exe link, and AppDir still
  // ends in a slash.
  EXPECT_EQ(AppExePath(), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(AppDir().back(), '/');
}

TEST_F(AppPathsTest, DisplayLayoutBelowTheApplicationFolder) {
  TDefFileLocations loc;
  // dflAppSub puts settings, local data, data, templates and log into subfolders of the
  // application folder. The temporary folder stays at the system override until SetupTempDataDir
  // chooses its own.
  loc.InitType(dflAppSub);
  InitAppDirs(loc);
  EXPECT_EQ(SettingsDir(), fApp + "Settings/");
  EXPECT_EQ(LocalDataDir(), fApp + "LocalData/");
  EXPECT_EQ(UserDataDir(), fApp + "Data/");
  EXPECT_EQ(UserTemplatesDir(), fApp + "Data/Templates/");
  EXPECT_EQ(LibDir(), fApp + "lib/");
  EXPECT_EQ(TempDataDir(), fTmp.Dir() + "systmp/");
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtIni), fApp + "Settings/TavroDisplay.ini");
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtLog), fApp + "Log/TavroDisplay.log");
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtJson), fApp + "TavroDisplay.json");
  EXPECT_EQ(AppFilePath(dfgtIni), fApp + "Settings/TavroDisplay.ini");
  // The second argument selects another folder for the same file: 1 gives the application folder
  // for the json file, 2 gives LocalData for the ini file.
  EXPECT_EQ(AppFilePath(dfgtJson, 1), fApp + "TavroDisplay.json");
  EXPECT_EQ(AppFilePath(dfgtIni, 2), fApp + "LocalData/TavroDisplay.ini");
  // SetLogDir is given a path without a trailing slash, yet the log file still lands at Log/ plus
  // the file name.
  SetLogDir(fApp + "Log");
  EXPECT_EQ(AppFilePath(dfgtLog), fApp + "Log/TavroDisplay.log");
  // No folder is created by any of this.
  EXPECT_FALSE(fs::exists(fApp + "Settings"));
  EXPECT_FALSE(fs::exists(fApp + "Data"));

  // A true second argument to InitAppDirs switches the library folder from lib to lib64.
  InitAppDirs(loc, true);
  EXPECT_EQ(LibDir(), fApp + "lib64/");
}

// No InitAppDirs runs in this test, and the subfolder layout is still what the helpers report.
TEST_F(AppPathsTest, DefaultsBeforeInitAreTheDisplayLayout) {
  EXPECT_EQ(SettingsDir(), fApp + "Settings/");
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtIni), fApp + "Settings/TavroDisplay.ini");
}

TEST_F(AppPathsTest, FlatLayoutAndOverrides) {
  TDefFileLocations loc;
  // Overrides set before InitType are kept. A relative ini override is placed in the application
  // folder, and an absolute log override is split into its folder and file name.
  loc.IniFileDefaultOverrideX = "custom.ini";
  loc.LogFileDefaultOverrideX = "/var/tmp/logs/x.log";
  loc.InitType(dflApp);
  EXPECT_EQ(loc.IniFileDefaultOverrideX, "custom.ini");  // overrides survive
  InitAppDirs(loc);
  EXPECT_EQ(SettingsDir(), fApp);
  EXPECT_EQ(UserDataDir(), fApp);
  EXPECT_EQ(GetDefAppNameAndPathEasy(dfgtIni), fApp + "custom.ini");
  std::string folder, name;
  GetDefAppNameAndPath(dfgtLog, folder, name);
  EXPECT_EQ(folder, "/var/tmp/logs/");
  EXPECT_EQ(name, "x.log");
  // InitType with true as its second argument clears the overrides and sets fCleared.
  loc.InitType(dflAppSub, true);
  EXPECT_TRUE(loc.fCleared);
  EXPECT_TRUE(loc.IniFileDefaultOverrideX.empty());
}

// Below is empty for places that map onto the application folder itself.
struct PlaceCase {
  TCustomDirPlace Place;
  const char* Below;  // relative to AppDir
};

TEST_F(AppPathsTest, DirForPlace) {
  TDefFileLocations loc;
  loc.InitType(dflAppSub);
  InitAppDirs(loc);
  const PlaceCase cases[] = {
      {cdpDefault, ""},
      {cdpApp, ""},
      {cdpModule, ""},
      {cdpApp_Data, "Data/"},
      {cdpApp_Log, "Log/"},
      {cdpApp_Settings, "Settings/"},
      {cdpApp_LocalData, "LocalData/"},
      {cdpUsrDat_Log, "Data/Log/"},
      {cdpUsrDat_LocalData, "Data/LocalData/"},
      {cdpUsrDat_Settings, "Data/Settings/"},
  };
  // For cdpDefault an override is resolved against the application folder when relative, kept when
  // absolute, and given a trailing slash. cdpApp ignores the override.
  for (const PlaceCase& c : cases) EXPECT_EQ(DirForPlace(c.Place), fApp + c.Below) << c.Place;
  EXPECT_EQ(DirForPlace(cdpDefault, "over"), fApp + "over/");
  EXPECT_EQ(DirForPlace(cdpDefault, "/abs/dir"), "/abs/dir/");
  EXPECT_EQ(DirForPlace(cdpApp, "ignored"), fApp);
}

struct ExpandCase {
  const char* Path;
  const char* Base;
  const char* Expected;
};

TEST_F(AppPathsTest, ExpandAppPath) {
  // ExpandAppPath joins a relative path to the base, removes ".", ".." and doubled slashes, and
  // always ends in a slash. For example "../x" with base "/b/c" gives "/b/x/". An empty path gives
  // the base, an absolute path ignores the base, and the base itself is normalised too.
  const ExpandCase cases[] = {
      {"", "/b/c", "/b/c/"},
      {"./x", "/b/c/", "/b/c/x/"},
      {"../x", "/b/c", "/b/x/"},
      {"x/y", "/b", "/b/x/y/"},
      {"/abs//p/./q/../r", "/b", "/abs/p/r/"},
      {"/abs", "", "/abs/"},
      {"x", "/b/./c/../d", "/b/d/x/"},
  };
  for (const ExpandCase& c : cases)
    EXPECT_EQ(ExpandAppPath(c.Path, c.Base), c.Expected) << c.Path << " | " << c.Base;
  // Without a base, the path is taken relative to the current working directory.
  EXPECT_EQ(ExpandAppPath("rel"), fs::current_path().string() + "/rel/");
  // An application folder reached through ".." is kept resolved.
  SetAppExePathForTests(fApp + "../app/./TavroDisplay");
  // "app/../app/./" collapses back to fApp, so the places below it do not carry the ".." form.
  EXPECT_EQ(DirForPlace(cdpApp_Settings), fApp + "Settings/");
}

TEST_F(AppPathsTest, DefaultFilePathExtensionAndOverride) {
  // The extension may be given with or without its dot, and the file name is the executable's base
  // name. An absolute override is split into folder and name; a relative one goes into the place's
  // folder.
  EXPECT_EQ(DefaultFilePath(cdpApp_Log, ".log").FullPath(), fApp + "Log/TavroDisplay.log");
  EXPECT_EQ(DefaultFilePath(cdpApp_Log, "log").FileName, "TavroDisplay.log");
  const TDefaultFilePath over = DefaultFilePath(cdpApp_Log, "log", "/srv/x/other.log");
  EXPECT_EQ(over.Folder, "/srv/x/");
  EXPECT_EQ(over.FileName, "other.log");
  EXPECT_EQ(DefaultFilePath(cdpApp, "ini", "only.ini").FullPath(), fApp + "only.ini");
}

TEST_F(AppPathsTest, ForceDir) {
  // An empty path counts as success. The second argument decides whether a file in the way throws
  // fs::filesystem_error or only returns false.
  EXPECT_TRUE(ForceDir("", true));
  const std::string deep = fTmp.Dir() + "a/b/c";
  EXPECT_TRUE(ForceDir(deep, true));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(ForceDir(deep + "/", false));  // exists already
  // A file in the way cannot become a folder.
  WriteBytes(fTmp.File("file"), "x");
  EXPECT_FALSE(ForceDir(fTmp.File("file") + "/sub", false));
  EXPECT_THROW(ForceDir(fTmp.File("file") + "/sub", true), fs::filesystem_error);
}

// The first candidate is systmp/Temp_RQ/<executable base name>/<settings key>/. The write test
// leaves no file behind, so the folder is empty and recognised as the program's own.
TEST_F(AppPathsTest, TempDataDirFirstCandidatePassesAndIsOwn) {
  EXPECT_TRUE(SetupTempDataDir(false));
  EXPECT_EQ(TempDataDir(), fTmp.Dir() + "systmp/Temp_RQ/TavroDisplay/" + SettingsTempKey() + "/");
  EXPECT_TRUE(fs::is_directory(TempDataDir()));
  EXPECT_TRUE(fs::is_empty(TempDataDir()));  // the test file is gone
  EXPECT_TRUE(IsOwnTempDataDir());
}

// The probe file takes a name that is not in use yet, here past tmp.tmp and tmp.001.tmp. Files
// already there are never overwritten, and the probe is removed afterwards.
TEST_F(AppPathsTest, TempDataDirTestFileNameDodgesExistingFiles) {
  const std::string dir = fTmp.Dir() + "systmp/Temp_RQ/TavroDisplay/" + SettingsTempKey() + "/";
  fs::create_directories(dir);
  WriteBytes(dir + "tmp.tmp", "mine");
  WriteBytes(dir + "tmp.001.tmp", "mine too");
  EXPECT_TRUE(SetupTempDataDir(false));
  EXPECT_EQ(ReadBytes(dir + "tmp.tmp"), "mine");
  EXPECT_EQ(ReadBytes(dir + "tmp.001.tmp"), "mine too");
  EXPECT_FALSE(fs::exists(dir + "tmp.002.tmp"));
}

TEST_F(AppPathsTest, TempDataDirFallsBackThroughTheCandidates) {
  // Files where the first two folders should be make both candidates fail.
  fs::create_directories(fTmp.Dir() + "systmp/Temp_RQ");
  // Plain files named like the first two candidate folders block both of them. The chosen third
  // folder lies below systmp with a name starting "tmp" and is not treated as the program's own.
  WriteBytes(fTmp.Dir() + "systmp/Temp_RQ/TavroDisplay", "blocker");
  WriteBytes(fTmp.Dir() + "systmp/Temp_RQ/TavroDisplay.dir", "blocker");
  EXPECT_TRUE(SetupTempDataDir(true));
  const std::string chosen = TempDataDir();
  EXPECT_EQ(chosen.rfind(fTmp.Dir() + "systmp/tmp", 0), 0u) << chosen;
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_FALSE(IsOwnTempDataDir());
}

// The process log with a provider that keeps every line (level 9) for the test's duration.
class TCapturedAppLog {
 public:
  // Adds a capturing provider at level 9 to the process log and marks the log as set up so lines
  // reach it. The destructor frees the process log so the next test starts without it.
  TCapturedAppLog() : fProvider(std::make_shared<TCaptureProvider>()) {
    fProvider->SetLevel(9);
    AppLogCreate().LogProviderAdd(fProvider);
    AppLogCreate().SetLogInitInitialized(true);
  }
  ~TCapturedAppLog() { AppLogFree(); }
  // Lines containing `part`.
  int Count(const std::string& part) {
    int n = 0;
    // The bool adds 0 or 1, so a line holding `part` twice still counts once.
    for (const std::string& line : fProvider->Lines()) n += line.find(part) != std::string::npos;
    return n;
  }
  std::string All() {
    std::string all;
    for (const std::string& line : fProvider->Lines()) all += line + "\n";
    return all;
  }

 private:
  std::shared_ptr<TCaptureProvider> fProvider;
};

// With only the first candidate blocked, SetupTempDataDir(false) keeps that failure out of the log
// and logs the chosen second folder once. SetupTempDataDir(true) logs the first candidate's create
// and write failures once each, and no line with the "Nelze (2)" text. The .dir folder made in the
// first block still exists in the second.
TEST_F(AppPathsTest, TempDataDirFailureLogging) {
  const std::string sys = fTmp.Dir() + "systmp/";
  fs::create_directories(sys + "Temp_RQ");
  WriteBytes(sys + "Temp_RQ/TavroDisplay", "blocker");
  {
    // Without failure logging the first candidate's test is silent; the second logs its
    // result only.
    TCapturedAppLog log;
    EXPECT_TRUE(SetupTempDataDir(false));
    EXPECT_EQ(TempDataDir(), sys + "Temp_RQ/TavroDisplay.dir/" + SettingsTempKey() + "/");
    EXPECT_EQ(log.Count("Temp_RQ/TavroDisplay/"), 0) << log.All();
    EXPECT_EQ(log.Count("Nelze"), 0) << log.All();
    EXPECT_EQ(log.Count("1 \"" + sys + "Temp_RQ/TavroDisplay.dir/" + SettingsTempKey() + "/\""), 1)
        << log.All();
  }
  {
    TCapturedAppLog log;
    EXPECT_TRUE(SetupTempDataDir(true));
    EXPECT_EQ(log.Count("CreateDirIfNotExists: Direcory: \"" + sys + "Temp_RQ/TavroDisplay/" +
                        SettingsTempKey() + "/\" cannot create!"),
              1)
        << log.All();
    EXPECT_EQ(log.Count("Nelze zapisovat do " + sys + "Temp_RQ/TavroDisplay/" + SettingsTempKey()),
              1)
        << log.All();
    EXPECT_EQ(log.Count("Nelze (2)"), 0) << log.All();
  }
}

// With the system temporary path being a file, every candidate fails and the function returns
// false. TempDataDir is left at the last candidate, the system path plus a slash.
TEST_F(AppPathsTest, TempDataDirWhenNothingIsWritable) {
  // A system temporary folder that is a file: every candidate fails; the last one stays.
  WriteBytes(fTmp.File("notadir"), "x");
  SetSystemTempDirForTests(fTmp.File("notadir"));
  EXPECT_FALSE(SetupTempDataDir(true));
  EXPECT_EQ(TempDataDir(), fTmp.File("notadir") + "/");
  EXPECT_FALSE(IsOwnTempDataDir());
}

// Only <folder>/Temp_RQ/<base name or base name.dir>/<this key>/ counts as the program's own.
// Shared parents, other keys, other names and relative paths do not. The "0000abcd" case is own
// only if the key happens to equal it.
TEST_F(AppPathsTest, IsOwnTempDataDirPatterns) {
  const std::string key = SettingsTempKey();
  const struct {
    std::string Dir;
    bool Own;
  } cases[] = {
      {"/tmp/Temp_RQ/TavroDisplay/" + key + "/", true},
      {"/tmp/Temp_RQ/TavroDisplay.dir/" + key + "/", true},
      // The shared parent holds every settings folder's copy: never deleted whole.
      {"/tmp/Temp_RQ/TavroDisplay/", false},
      {"/tmp/Temp_RQ/TavroDisplay.dir/", false},
      {"/tmp/Temp_RQ/TavroDisplay/0000abcd/", key == "0000abcd"},  // another settings folder's
      {"/tmp/Temp_RQ/Other/" + key + "/", false},
      {"/tmp/Temp_RQ/TavroDisplayX/" + key + "/", false},
      {"/tmp/", false},
      {"Temp_RQ/TavroDisplay/" + key + "/", false},  // not below any folder
  };
  for (const auto& c : cases) {
    SetTempDataDir(c.Dir);
    EXPECT_EQ(IsOwnTempDataDir(), c.Own) << c.Dir;
  }
}

// Two copies run from different settings folders (portable copies, other ports): each gets its
// own temporary folder, and the first to exit leaves the other's files alone.
TEST_F(AppPathsTest, SettingsFoldersGetTheirOwnTempDataDirs) {
  // The key is eight characters, stays the same on repeated calls and differs between settings
  // folders. Both copies therefore sit below the same parent, and each removal must leave the
  // other copy's folder alone.
  TDefFileLocations loc;
  loc.InitType(dflAppSub);
  InitAppDirs(loc);
  EXPECT_TRUE(SetupTempDataDir(false));
  const std::string first = TempDataDir();
  const std::string firstKey = SettingsTempKey();
  EXPECT_EQ(firstKey.size(), 8u);
  EXPECT_EQ(SettingsTempKey(), firstKey);  // stable: a restart finds its leftovers

  const std::string secondApp = fTmp.Dir() + "app2/";
  fs::create_directories(secondApp);
  SetAppExePathForTests(secondApp + "TavroDisplay.exe");
  InitAppDirs(loc);
  EXPECT_TRUE(SetupTempDataDir(false));
  const std::string second = TempDataDir();
  EXPECT_NE(SettingsTempKey(), firstKey);
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path().parent_path(),
            fs::path(second).parent_path().parent_path());  // both below Temp_RQ/TavroDisplay
  WriteBytes(second + "work.tmp", "second's");

  // The first copy exits.
  SetAppExePathForTests(fApp + "TavroDisplay.exe");
  InitAppDirs(loc);
  // SetTempDataDir only records the folder. After InitAppDirs for the first copy, SettingsTempKey
  // matches first again, so RemoveOwnTempDataDir deletes first and not second.
  SetTempDataDir(first);
  WriteBytes(first + "work.tmp", "first's");
  RemoveOwnTempDataDir();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(ReadBytes(second + "work.tmp"), "second's");

  // The second exits last and takes the shared parent with it.
  SetAppExePathForTests(secondApp + "TavroDisplay.exe");
  InitAppDirs(loc);
  SetTempDataDir(second);
  RemoveOwnTempDataDir();
  EXPECT_FALSE(fs::exists(second));
  // The shared parent goes away with the last copy's folder, but Temp_RQ itself is kept.
  EXPECT_FALSE(fs::exists(fTmp.Dir() + "systmp/Temp_RQ/TavroDisplay"));
  EXPECT_TRUE(fs::exists(fTmp.Dir() + "systmp/Temp_RQ"));
}

// The same folder reached through a symbolic link is the same settings folder.
TEST_F(AppPathsTest, SettingsTempKeyFollowsLinks) {
  // The Settings folder is made before the key is taken. Reached through the link, SettingsDir
  // shows the link path, yet the key stays the same.
  TDefFileLocations loc;
  loc.InitType(dflAppSub);
  InitAppDirs(loc);
  fs::create_directories(fApp + "Settings");
  const std::string key = SettingsTempKey();
  fs::create_directory_symlink(fTmp.Dir() + "app", fTmp.Dir() + "link");
  SetAppExePathForTests(fTmp.Dir() + "link/TavroDisplay.exe");
  InitAppDirs(loc);
  EXPECT_EQ(SettingsDir(), fTmp.Dir() + "link/Settings/");
  EXPECT_EQ(SettingsTempKey(), key);
}

}  // namespace

namespace {

// The start-up report of unwritable folders rests on this: a folder not made yet is judged by
// the nearest one that exists (and is not created), a file in the way is named.
TEST(FolderNotWritableReason, JudgesTheNearestExistingFolder) {
  // The process id in the name keeps parallel test runs apart, and remove_all clears anything left
  // by an earlier run.
  const fs::path base = fs::temp_directory_path() / ("tavro_writable_" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  // An existing folder and a not-yet-made folder below it both give an empty reason, meaning
  // writable.
  EXPECT_EQ(FolderNotWritableReason(base.string()), "");
  EXPECT_EQ(FolderNotWritableReason((base / "not" / "yet").string()), "");
  EXPECT_FALSE(fs::exists(base / "not"));  // judging creates nothing
  std::ofstream(base / "file") << "x";
  EXPECT_EQ(FolderNotWritableReason((base / "file" / "Log").string()),
            (base / "file").string() + " is not a folder");
  // "file" is the only entry left in base, so whatever judging wrote has been removed.
  EXPECT_EQ(fs::directory_iterator(base)->path().filename(), "file");  // no probe left behind
  fs::remove_all(base);
}

}  // namespace
