// Starting the real program the way a till does: one copy per settings folder, a clear word
// when there is no graphical session, a quiet start.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "display_process.h"

namespace fs = std::filesystem;
using namespace display_e2e;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> Ports() {
  return {"-port=" + std::to_string(FreeUdpPort()), "-discport=" + std::to_string(FreeUdpPort())};
}

// Runs the program of `proc`'s folder once more in that folder, in the foreground, bounded
// to 20 s; its output (stdout and stderr) and exit code.
std::string RunAgain(const TDisplayProcess& proc, const std::string& args, int* rc) {
  return RunCommand("cd '" + proc.Dir().string() +
                        "' && QT_QPA_PLATFORM=offscreen timeout -s KILL 20 ./TavroDisplay " + args +
                        " 2>&1",
                    rc);
}

TEST(SingleCopyE2E, SecondCopyOnTheSameFolderEndsAtOnceAndAThirdRunsAfterAKill) {
  TDisplayProcess first;
  const std::vector<std::string> ports = Ports();
  ASSERT_TRUE(first.StartAndWaitReady(ports)) << first.OutputText() << first.LogText();
  const pid_t firstPid = first.Pid();

  // Another port, so only the settings folder is shared: the refusal must come from it.
  int rc = -1;
  const auto started = std::chrono::steady_clock::now();
  std::string out = RunAgain(first, "-port=" + std::to_string(FreeUdpPort()), &rc);
  EXPECT_EQ(rc, 1) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // no window, no web engine
  const std::string folder = fs::canonical(first.SettingsDir()).string() + "/";
  const std::string expected = "TavroDisplay: another copy (pid " + std::to_string(firstPid) +
                               ") already runs with the settings folder " + folder +
                               "; this one ends\n";
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(first.WaitForLog("another copy (pid " + std::to_string(firstPid) + ")", 5s))
      << first.LogText();
  EXPECT_TRUE(first.Running()) << "the first copy must be left alone";

  // Commands that open no display do not take the lock.
  for (const char* arg : {"--help", "--version"}) {
    out = RunAgain(first, arg, &rc);
    EXPECT_EQ(rc, 0) << arg << ": " << out;
  }

  // A copy with a folder of its own runs beside it.
  TDisplayProcess other;
  EXPECT_TRUE(other.StartAndWaitReady(Ports())) << other.OutputText();
  EXPECT_TRUE(other.Running());

  // SIGKILL leaves no stale lock: the next copy in the first folder starts.
  ::kill(firstPid, SIGKILL);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !first.Running(); }, 5s));
  EXPECT_TRUE(first.StartAndWaitReady(ports)) << first.OutputText();
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.OutputText().find("another copy"), std::string::npos) << first.OutputText();
}

TEST(GraphicalSessionE2E, NoSessionEndsWithAClearWordInsteadOfAnAbort) {
  const std::string exe = std::string(TAVRO_BUILD_DIR) + "/TavroDisplay";
  const std::string noSession = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  struct TCase {
    std::string Command;
    int Rc;
    const char* Says;
  } cases[] = {
      {noSession + exe, 1, "no graphical session found"},
      {noSession + exe + " --list-screens", 1, "systemctl --user import-environment"},
      {noSession + "QT_QPA_PLATFORM=xcb " + exe, 1, "needs DISPLAY"},
      // An offscreen run asked for by argument lists its screen.
      {noSession + exe + " --list-screens -platform offscreen", 0, "1: "},
      {noSession + exe + " --help", 0, "Usage"},
  };
  for (const TCase& c : cases) {
    int rc = -1;
    const std::string out = RunCommand(c.Command + " 2>&1", &rc);
    EXPECT_EQ(rc, c.Rc) << c.Command << "\n" << out;
    EXPECT_NE(out.find(c.Says), std::string::npos) << c.Command << "\n" << out;
    EXPECT_EQ(out.find("Reinstalling"), std::string::npos) << out;
  }
}

TEST(QuietStartE2E, WebEngineDetailsOnlyWhenAskedFor) {
  // The details come when the idle page's web engine starts: wait for the slideshow page.
  auto run = [](bool asked) {
    if (asked) ::setenv("QT_LOGGING_RULES", "qt.webenginecontext.info=true", 1);
    TDisplayProcess proc;
    const bool ready = proc.StartAndWaitReady(Ports());
    if (asked) ::unsetenv("QT_LOGGING_RULES");
    EXPECT_TRUE(ready) << proc.OutputText();
    testsupport::WaitFor(
        [&] { return proc.OutputText().find("qt.webenginecontext") != std::string::npos; }, 8s);
    return proc.OutputText();
  };
  const std::string asked = run(true);
  if (asked.find("qt.webenginecontext") == std::string::npos)
    GTEST_SKIP() << "this web engine prints no start-up details: " << asked;
  const std::string quiet = run(false);
  EXPECT_EQ(quiet.find("qt.webenginecontext"), std::string::npos) << quiet;
}

}  // namespace

namespace {

TEST(SecfileHelpE2E, NamesTheSettingsFolderOfAnInstalledAndAPortableDisplay) {
  int rc = -1;
  const std::string out =
      RunCommand(std::string(TAVRO_BUILD_DIR) + "/tavro-secfile --help 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  for (const char* part : {"~/.config/TavroDisplay/Settings/", "$XDG_CONFIG_HOME",
                           "Settings/ beside the program", "TavroDisplay --help"})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
}

}  // namespace
