/*
 * Tests AppStartup and AppShutdown inside a scratch folder. SetUp resets the start-up state,
 * points the executable and system temporary folder into the scratch folder, sets a bare command
 * line and swaps the shutdown sleep for a recorder. Start-up reads the settings ini, sets the
 * folders, loads the error table, creates the log and fixes the locale; a repeated start-up only
 * sets up the log again. Shutdown waits -closewait seconds, stops the log, removes only the
 * program's own temporary folder, and does nothing when repeated. TearDown shuts down and resets
 * every override so the next test starts clean.
 */
#include "infra/app_startup.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <sstream>

#include "infra/cmd_line.h"
#include "infra/errors/error_texts.h"
#include "infra/files/app_paths.h"
#include "infra/log/app_log.h"
#include "infra/log/log_provider_file.h"
#include "infra/log/log_rq.h"
#include "infra/log_test_support.h"
#include "infra/text/code_page.h"

namespace fs = std::filesystem;

namespace {

class AppStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAppStartupForTests();
    SetAppExePathForTests(fDir.Str() + "app/TavroDisplay");
    SetSystemTempDirForTests(fDir.Str() + "systemp/");
    fs::create_directories(fDir.Path() / "app");
    fs::create_directories(fDir.Path() / "systemp");
    CmdLineSetForTests({"TavroDisplay"});
    // The sleep is recorded, not performed, so close-wait tests run at once and can check the
    // seconds asked for.
    SetAppShutdownSleepForTests([this](int s) { fSlept.push_back(s); });
  }
  void TearDown() override {
    // This runs even when the test already shut down; a second AppShutdown does nothing, as
    // ShutdownOrderAndIdempotence shows.
    AppShutdown();
    ResetAppStartupForTests();
    SetAppShutdownSleepForTests({});
    CmdLineSetForTests({"TavroDisplay"});
    SetAppExePathForTests("");
    SetSystemTempDirForTests("");
    SetErrorTable({});
  }
  // The file is written in binary mode so the "\r\n" line ends stay exactly as given.
  void WriteSettings(const std::string& text) {
    fs::create_directories(fDir.Path() / "app" / "Settings");
    std::ofstream(fDir.Path() / "app" / "Settings" / "TavroDisplay.ini", std::ios::binary) << text;
  }
  fs::path LogFile() const { return fDir.Path() / "app" / "Log" / "TavroDisplay.log"; }

  TScratchDir fDir;
  std::vector<int> fSlept;
};

}  // namespace

// At LogToFileLevel=3, error 105 gets its loaded text. The log folder appears only with the first
// written line: AppLogP detail is dropped, while AppLog writes its code padded to five digits ("
// 00000 first").
TEST_F(AppStartupTest, StartupSetsFoldersTablesAndLog) {
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  AppStartup();
  EXPECT_TRUE(AppStartupDone());
  EXPECT_EQ(SettingsDir(), fDir.Str() + "app/Settings/");
  EXPECT_EQ(LocalDataDir(), fDir.Str() + "app/LocalData/");
  EXPECT_EQ(TempDataDir(), fDir.Str() + "systemp/Temp_RQ/TavroDisplay/" + SettingsTempKey() + "/");
  EXPECT_TRUE(IsOwnTempDataDir());
  EXPECT_TRUE(fs::exists(TempDataDir()));
  EXPECT_EQ(ErrorTextFor(105, ""), "Chyba IO u souboru ");
  EXPECT_TRUE(AppLogExists());
  EXPECT_EQ(LogDir(), fDir.Str() + "app/Log/");

  // Number formatting does not follow the user's regional settings.
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  // Formatting uses "." as the decimal point whatever the user's settings. Default stream
  // precision gives six significant digits, so 1234567.5 prints as "1.23457e+06".
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 152.5);
  EXPECT_STREQ(buf, "152.5");
  std::ostringstream os;
  os << 1234567.5;
  EXPECT_EQ(os.str(), "1.23457e+06");

  // Nothing written yet: no Log folder. Detail messages stay out at level 3.
  EXPECT_FALSE(fs::exists(fDir.Path() / "app" / "Log"));
  AppLogP(nullptr, 0, "detail");
  EXPECT_FALSE(fs::exists(fDir.Path() / "app" / "Log"));
  AppLog(nullptr, 0, "first");
  auto lines = SplitCrLf(ReadAll(LogFile()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" 00000 first"), std::string::npos);
}

// Without LogToFileLevel no log file is made, even after a flush.
TEST_F(AppStartupTest, WithoutLogLevelNoLogFileAppears) {
  AppStartup();
  AppLog(nullptr, 105, "x");
  AppLogP(nullptr, 0, "y");
  AppLogFlush();
  EXPECT_FALSE(fs::exists(fDir.Path() / "app" / "Log"));
}

TEST_F(AppStartupTest, SecondStartupRepeatsOnlyTheLogSetUp) {
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  AppStartup();
  // The error table is emptied; if the second start-up reloaded it, 105 would not fall back to the
  // unknown-error text.
  SetErrorTable({});  // a repeated start-up must not reload the tables
  WriteSettings("[General]\r\nLogToFileLevel=9\r\n");
  AppStartup();
  EXPECT_EQ(ErrorTextFor(105, ""), "Neznámá chyba ");
  EXPECT_EQ(AppLogCreate().Providers()->size(), 1u);
  AppLogP(nullptr, 0, "detail now written once");
  EXPECT_EQ(SplitCrLf(ReadAll(LogFile())).size(), 1u);
}

// The program must start whatever the settings file holds; the reason is kept for the window.
TEST_F(AppStartupTest, UnreadableSettingsFileIsKeptAsReasonNotThrown) {
  // A folder where the ini file should be must not stop start-up. The reason is kept in
  // AppStartupSettingsError instead.
  const fs::path ini = fDir.Path() / "app" / "Settings" / "TavroDisplay.ini";
  fs::create_directories(ini);  // a folder
  EXPECT_NO_THROW(AppStartup());
  EXPECT_NE(AppStartupSettingsError().find("It is a folder"), std::string::npos);
  EXPECT_TRUE(AppStartupDone());

  fs::remove(ini);
  // A byte-order mark followed by a byte that is not valid UTF-8 gives a reason naming UTF-8. A
  // valid file afterwards clears the reason.
  WriteSettings(std::string("\xEF\xBB\xBF[General]\r\nLogToFileLevel=3\r\nX=\x9A\r\n"));
  EXPECT_NO_THROW(AppStartup());
  EXPECT_NE(AppStartupSettingsError().find("UTF-8"), std::string::npos);

  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  AppStartup();
  EXPECT_EQ(AppStartupSettingsError(), "");
}

TEST_F(AppStartupTest, ShutdownOrderAndIdempotence) {
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  CmdLineSetForTests({"TavroDisplay", "-closewait=5"});
  AppStartup();
  std::string temp = TempDataDir();
  std::ofstream(temp + "leftover.tmp") << "x";
  AppLog(nullptr, 0, "before");

  // The log is off before anything else of the shutdown can log.
  SetAppShutdownSleepForTests([this](int s) {
    fSlept.push_back(s);
    EXPECT_TRUE(AppLogExists());
    AppLog(nullptr, 0, "during shutdown");
  });
  // One sleep of 5 seconds comes from -closewait=5. During it the log still exists, but the line
  // written there never reaches the file, which keeps only "before". The leftover file goes with
  // the temporary folder.
  AppShutdown();
  EXPECT_EQ(fSlept, std::vector<int>{5});
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_FALSE(AppLogExists());
  EXPECT_FALSE(AppStartupDone());
  EXPECT_TRUE(AppShutdownDone());
  EXPECT_EQ(SplitCrLf(ReadAll(LogFile())).size(), 1u);

  // A repeated shutdown does not sleep again, and logging after shutdown does not throw.
  AppShutdown();
  EXPECT_EQ(fSlept, std::vector<int>{5});
  AppLog(nullptr, 0, "no log any more");
}

// A value that is not a number, a bare switch and 0 all mean no wait. "/CLOSEWAIT:2" shows that a
// slash, a colon and capitals are accepted.
TEST_F(AppStartupTest, CloseWaitThatIsNoNumberDoesNotWait) {
  for (const char* arg : {"/closewait:abc", "-closewait", "-closewait=0"}) {
    ResetAppStartupForTests();
    CmdLineSetForTests({"TavroDisplay", arg});
    AppStartup();
    AppShutdown();
    EXPECT_TRUE(fSlept.empty()) << arg;
  }
  ResetAppStartupForTests();
  CmdLineSetForTests({"TavroDisplay", "/CLOSEWAIT:2"});
  AppStartup();
  AppShutdown();
  EXPECT_EQ(fSlept, std::vector<int>{2});
}

// A temporary folder that is not the program's own, here the system folder itself, survives
// shutdown.
TEST_F(AppStartupTest, ForeignTempFolderIsNotDeleted) {
  AppStartup();
  SetTempDataDir(fDir.Str() + "systemp/");
  AppShutdown();
  EXPECT_TRUE(fs::exists(fDir.Path() / "systemp"));
}

TEST_F(AppStartupTest, WrongThreadLocaleIsSetBackAndLogged) {
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  // Start-up puts the thread back on the global locale and logs one line about the wrong locale.
  // The line is written in CP1250, so the expected text is converted before searching.
  locale_t own = ::newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(nullptr));
  ASSERT_NE(own, static_cast<locale_t>(nullptr));
  ::uselocale(own);
  AppStartup();
  EXPECT_EQ(::uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
  ::freelocale(own);
  auto lines = SplitCrLf(ReadAll(LogFile()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(Utf8ToCp1250("Chybný jazyk na účtu [")), std::string::npos) << lines[0];
}
