// Keeping the screen on under Wayland: the real program on a headless compositor
// (QT_QPA_PLATFORM=wayland) puts an idle inhibitor on its window's surface with
// KeepScreenOn=1 and none with KeepScreenOn=0; a compositor without the protocol costs a
// single log line. The client side of the protocol is read from WAYLAND_DEBUG=client.
//   cage (wlroots) offers zwp_idle_inhibit_manager_v1; weston 10 does not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"

namespace {

using namespace std::chrono_literals;
using namespace display_e2e;
namespace fs = std::filesystem;

bool HaveCommand(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null && echo ok") == "ok\n";
}

bool HaveQtWaylandPlugin() {
  return RunCommand(
             "ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so "
             "/usr/lib/qt6/plugins/platforms/libqwayland-generic.so 2>/dev/null") != "";
}

// A headless compositor in a runtime folder of its own, stopped (with everything it started)
// with the object.
class THeadlessCompositor {
 public:
  // `cage`: wlroots' kiosk compositor, which refuses to run as root: it runs as nobody then.
  // Otherwise weston's headless back end.
  explicit THeadlessCompositor(bool cage) {
    fRuntime = fs::temp_directory_path() /
               ("tavro_wl_" + std::to_string(getpid()) + (cage ? "_cage" : "_weston"));
    fs::remove_all(fRuntime);
    fs::create_directories(fRuntime);
    ::chmod(fRuntime.c_str(), 0700);
    const std::string log = (fRuntime.parent_path() / (fRuntime.filename().string() + ".log"));
    fLog = log;
    std::string command;
    if (cage) {
      fSocket = "wayland-0";  // cage takes the first free name in its own folder
      std::string asNobody;
      if (::geteuid() == 0) {
        RunCommand("chown nobody:nogroup " + fRuntime.string());
        asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
      }
      // The child only keeps cage running; the process group goes with the test.
      command = "XDG_RUNTIME_DIR=" + fRuntime.string() +
                " WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman " + asNobody +
                "cage -- sleep 300";
    } else {
      fSocket = "tavro-test";
      command =
          "XDG_RUNTIME_DIR=" + fRuntime.string() +
          " weston --backend=headless-backend.so --no-config --idle-time=0 --socket=" + fSocket;
    }
    // setsid: a group of its own, so that the compositor's helpers go with it.
    const std::string pid =
        RunCommand("setsid env " + command + " > " + log + " 2>&1 < /dev/null & echo $!");
    fPid = std::atoi(pid.c_str());
    for (int i = 0; i < 100 && !Ready(); ++i) std::this_thread::sleep_for(100ms);  // 10 s
  }
  ~THeadlessCompositor() {
    if (fPid > 0) {
      ::kill(-fPid, SIGTERM);
      std::this_thread::sleep_for(200ms);
      ::kill(-fPid, SIGKILL);
    }
    std::error_code ec;
    fs::remove_all(fRuntime, ec);
    fs::remove(fLog, ec);
  }
  bool Ready() const { return fs::exists(fRuntime / fSocket); }
  std::string LogText() const { return RunCommand("cat " + fLog.string()); }
  // The program's environment for this compositor.
  std::vector<std::string> ClientEnvironment() const {
    return {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=" + fRuntime.string(),
            "WAYLAND_DISPLAY=" + fSocket, "WAYLAND_DEBUG=client"};
  }

 private:
  fs::path fRuntime;
  fs::path fLog;
  std::string fSocket;
  int fPid = -1;
};

// The display's toplevel surface from the protocol trace: the wl_surface given its
// xdg_surface, "" when none was made.
std::string ToplevelSurface(const std::string& trace) {
  std::smatch m;
  static const std::regex xdgSurface(
      R"(get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\))");
  return std::regex_search(trace, m, xdgSurface) ? m[1].str() : "";
}

std::string InhibitedSurface(const std::string& trace) {
  std::smatch m;
  static const std::regex inhibitor(
      R"(create_inhibitor\(new id zwp_idle_inhibitor_v1@\d+, (wl_surface@\d+)\))");
  return std::regex_search(trace, m, inhibitor) ? m[1].str() : "";
}

// The display ended cleanly after SIGTERM. Qt 6.4's Wayland plugin now and then aborts inside
// libwayland while it destroys the window's surface with a frame callback still pending
// ("wl_proxy_unref: Assertion"), after the program has saved its settings and logged its close:
// that abort is the toolkit's and is told apart from any other way of ending.
::testing::AssertionResult EndedCleanly(TDisplayProcess& proc) {
  const int rc = proc.Terminate(10s);
  if (rc == 0) return ::testing::AssertionSuccess();
  const std::string output = proc.OutputText();
  if (rc == -1 && output.find("wl_proxy_unref: Assertion") != std::string::npos &&
      proc.LogText().find("Display closing, asked by signal SIGTERM") != std::string::npos)
    return ::testing::AssertionSuccess() << "toolkit abort in the Wayland teardown";
  return ::testing::AssertionFailure()
         << "exit " << rc << "\n"
         << proc.LogText() << "\n"
         << output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
}

class WaylandIdleInhibitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveQtWaylandPlugin())
      GTEST_SKIP() << "Qt's Wayland platform plugin (qt6-wayland) is not installed";
  }
  // Starts the display on `compositor` and waits (bounded) until its window was configured.
  void StartDisplay(const THeadlessCompositor& compositor, bool keepScreenOn) {
    ASSERT_TRUE(compositor.Ready()) << "the compositor did not start\n" << compositor.LogText();
    proc.WriteSettings(
        "[Settings]\r\nServerMode=udp\r\nServerPort=" + std::to_string(FreeUdpPort()) +
        "\r\nKeepScreenOn=" + (keepScreenOn ? "1" : "0") + "\r\n[General]\r\nLogToFileLevel=9\r\n");
    proc.SetEnvironment(compositor.ClientEnvironment());
    ASSERT_TRUE(proc.StartAndWaitReady({"-discport=" + std::to_string(FreeUdpPort())}, 30s))
        << proc.LogText() << proc.OutputText();
    for (int i = 0; i < 100 && proc.OutputText().find("ack_configure") == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_NE(ToplevelSurface(proc.OutputText()), "") << proc.OutputText();
  }
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (proc.OutputText().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  TDisplayProcess proc;
};

TEST_F(WaylandIdleInhibitTest, KeepScreenOnInhibitsOnTheWindowSurfaceUntilTheEnd) {
  if (!HaveCommand("cage")) GTEST_SKIP() << "cage (a wlroots compositor) is not installed";
  THeadlessCompositor compositor(true);
  ASSERT_NO_FATAL_FAILURE(StartDisplay(compositor, true));
  ASSERT_TRUE(WaitForOutput("create_inhibitor(", 10s)) << proc.OutputText() << proc.LogText();
  const std::string trace = proc.OutputText();
  EXPECT_EQ(InhibitedSurface(trace), ToplevelSurface(trace)) << trace;
  EXPECT_TRUE(proc.WaitForLog("Wayland idle inhibited on the display window", 5s))
      << proc.LogText();
  EXPECT_EQ(proc.CountInLog("does not offer"), 0u) << proc.LogText();

  // Released at the end, while the connection is still up.
  EXPECT_TRUE(EndedCleanly(proc));
  EXPECT_TRUE(std::regex_search(proc.OutputText(),
                                std::regex(R"(-> zwp_idle_inhibitor_v1@\d+\.destroy\(\))")))
      << proc.OutputText();
}

TEST_F(WaylandIdleInhibitTest, NoInhibitorWithKeepScreenOnOff) {
  if (!HaveCommand("cage")) GTEST_SKIP() << "cage (a wlroots compositor) is not installed";
  THeadlessCompositor compositor(true);
  ASSERT_NO_FATAL_FAILURE(StartDisplay(compositor, false));
  std::this_thread::sleep_for(1500ms);  // past where the inhibitor is made with it on
  EXPECT_TRUE(proc.Running());
  const std::string trace = proc.OutputText();
  EXPECT_EQ(trace.find("create_inhibitor("), std::string::npos) << trace;
  EXPECT_FALSE(std::regex_search(trace, std::regex(R"(bind\(\d+, "zwp_idle_inhibit_manager_v1")")));
  EXPECT_EQ(proc.CountInLog("Wayland idle"), 0u) << proc.LogText();
}

// A compositor without the protocol: one plain log line, the display runs as usual.
TEST_F(WaylandIdleInhibitTest, CompositorWithoutTheProtocolIsLoggedOnce) {
  if (!HaveCommand("weston")) GTEST_SKIP() << "weston is not installed";
  THeadlessCompositor compositor(false);
  ASSERT_NO_FATAL_FAILURE(StartDisplay(compositor, true));
  EXPECT_TRUE(proc.WaitForLog("Wayland idle inhibit: the compositor does not offer it", 5s))
      << proc.LogText();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(proc.CountInLog("Wayland idle"), 1u) << proc.LogText();
  EXPECT_EQ(proc.OutputText().find("create_inhibitor("), std::string::npos);
  EXPECT_TRUE(EndedCleanly(proc));
}

}  // namespace
