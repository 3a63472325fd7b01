// Ending the display, as people and the system do it: on a virtual X server (Xvfb +
// xdotool) "<<" asks "Ukončit displej?" over the window with No preselected, a question
// nobody answers goes away as No, and "Ano" ends the display with the close logged; SIGHUP
// ends it like SIGTERM (settings saved), SIGUSR1 is only logged. The window manager's close
// (Alt+F4, the title bar) asks the same question.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "infra/secure/secured_text.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;
using namespace display_e2e;

bool HaveTools() {
  return RunCommand("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo ok") ==
         "ok\n";
}

// Windows named like the display (the window and its question boxes), in stacking order.
std::vector<std::string> DisplayWindows(const TXvfb& x) {
  std::istringstream in(x.Xdo("search --onlyvisible --name 'Tavro displej'"));
  std::vector<std::string> ids;
  for (std::string id; std::getline(in, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

struct TGeometry {
  int X = 0, Y = 0, W = 0, H = 0;
};

TGeometry Geometry(const TXvfb& x, const std::string& id) {
  // --shell prints X=.., Y=.., WIDTH=.., HEIGHT=..
  std::istringstream in(x.Xdo("getwindowgeometry --shell " + id));
  TGeometry g;
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    int v = std::atoi(line.c_str() + eq + 1);
    std::string key = line.substr(0, eq);
    if (key == "X") g.X = v;
    if (key == "Y") g.Y = v;
    if (key == "WIDTH") g.W = v;
    if (key == "HEIGHT") g.H = v;
  }
  return g;
}

// Asks a window to close as a window manager does for Alt+F4 or its title bar's close: the
// ICCCM WM_DELETE_WINDOW message (no window manager runs on the test's X server).
bool SendWmDeleteWindow(const std::string& display, const std::string& windowId) {
  xcb_connection_t* conn = xcb_connect(display.c_str(), nullptr);
  bool ok = !xcb_connection_has_error(conn);
  auto atom = [conn](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  };
  if (ok) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(std::stoul(windowId));
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    ok = event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE;
    if (ok) {
      xcb_send_event(conn, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                     reinterpret_cast<const char*>(&event));
      // A round trip before hanging up, as XCloseDisplay does: a busy X server that sees the
      // closed connection before reading the request drops it.
      std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
      ok = !xcb_connection_has_error(conn);
    }
  }
  xcb_disconnect(conn);
  return ok;
}

class CloseX11Test : public ::testing::Test {
 protected:
  void StartDisplay(TXvfb& x) {
    proc.SetXDisplay(x.Display);
    proc.WriteSettings(
        "[Settings]\r\nServerMode=udp\r\nServerPort=" + std::to_string(FreeUdpPort()) +
        "\r\nSecuredHash=" + SecuredTextEncode("123-456") +
        "\r\n[General]\r\nLogToFileLevel=9\r\n");
    // A question nobody answers goes after 2 s here instead of 120 s.
    setenv("TAVRO_UNATTENDED_SECONDS", "2", 1);
    bool ready = proc.StartAndWaitReady(
        {"-formpos=0,0,799,567", "-discport=" + std::to_string(FreeUdpPort())}, 30s);
    unsetenv("TAVRO_UNATTENDED_SECONDS");
    ASSERT_TRUE(ready) << proc.LogText();
    std::this_thread::sleep_for(3s);  // mapped, media page up
    bool focused = false;
    for (int i = 0; i < 50 && !focused; ++i) {
      std::vector<std::string> wins = DisplayWindows(x);
      if (!wins.empty()) {
        x.Xdo("windowfocus " + wins[0]);
        focused = x.Xdo("getwindowfocus") == wins[0] + "\n";
      }
      if (!focused) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(focused) << "no display window on " << x.Display;
  }
  // Reveals the corner buttons and taps "<<" (65 x 65, 5 from the top-right corner).
  void TapClose(const TXvfb& x) {
    x.Click(770, 30);
    x.Click(766, 37);
  }
  // Without a window manager nobody moves the keyboard to a new window for sure: give it to
  // the question (the window that is not the display's own).
  void FocusQuestion(const TXvfb& x, const std::string& mainWindow) {
    for (const std::string& id : DisplayWindows(x))
      if (id != mainWindow) x.Xdo("windowfocus --sync " + id);
  }
  bool WaitForWindows(const TXvfb& x, size_t n) {
    for (int i = 0; i < 50; ++i) {
      if (DisplayWindows(x).size() == n) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  TDisplayProcess proc;
};

TEST_F(CloseX11Test, CloseButtonAsksOverTheWindowAndOnlyAnoEndsTheDisplay) {
  ASSERT_TRUE(HaveTools()) << "Xvfb or xdotool missing: scripts/install-deps installs them";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(StartDisplay(x));

  const std::string mainWindow = DisplayWindows(x).at(0);
  // Nobody answers: No after the unattended time, and the display runs on.
  TapClose(x);
  ASSERT_TRUE(WaitForWindows(x, 2)) << "no question over the window\n" << proc.LogText();
  {
    // The box lies over the middle of the display window.
    std::vector<std::string> wins = DisplayWindows(x);
    TGeometry main = Geometry(x, wins[0]), box = Geometry(x, wins[1]);
    if (box.W > main.W) std::swap(main, box);
    EXPECT_LE(std::abs((box.X + box.W / 2) - (main.X + main.W / 2)), 8);
    EXPECT_LE(std::abs((box.Y + box.H / 2) - (main.Y + main.H / 2)), 8);
  }
  EXPECT_TRUE(proc.WaitForLog("Question \"Ukončit displej?\": No (no answer in time)", 6s))
      << proc.LogText();
  EXPECT_TRUE(WaitForWindows(x, 1));
  EXPECT_TRUE(proc.Running());

  // Enter takes the preselected No.
  TapClose(x);
  ASSERT_TRUE(WaitForWindows(x, 2));
  FocusQuestion(x, mainWindow);
  x.Keys("Return");
  EXPECT_TRUE(proc.WaitForLog("Question \"Ukončit displej?\": No\r\n", 3s)) << proc.LogText();
  EXPECT_TRUE(proc.Running());

  // "Ano" (its Czech mnemonic Alt+A) ends it, saved and logged with who asked.
  std::filesystem::remove(proc.SettingsFile());
  TapClose(x);
  ASSERT_TRUE(WaitForWindows(x, 2));
  FocusQuestion(x, mainWindow);
  x.Keys("alt+a");
  EXPECT_EQ(proc.WaitExit(10s), 0) << proc.LogText();
  const std::string log = proc.LogText();
  EXPECT_NE(log.find("Question \"Ukončit displej?\": Yes"), std::string::npos) << log;
  EXPECT_NE(log.find("Display closing, asked by the close button"), std::string::npos) << log;
  EXPECT_NE(IniValue(proc.SettingsText(), "Settings", "DisplayHeight"), "<missing>");
}

// Alt+F4 or the title bar's close reach the program as WM_DELETE_WINDOW: they ask like "<<"
// instead of ending the display at once.
TEST_F(CloseX11Test, WindowManagerCloseAsksLikeTheCloseButton) {
  ASSERT_TRUE(HaveTools()) << "Xvfb or xdotool missing: scripts/install-deps installs them";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";
  ASSERT_NO_FATAL_FAILURE(StartDisplay(x));
  const std::string mainWindow = DisplayWindows(x).at(0);

  // "Ne" keeps the display.
  ASSERT_TRUE(SendWmDeleteWindow(x.Display, mainWindow));
  ASSERT_TRUE(WaitForWindows(x, 2)) << "no question over the window\n" << proc.LogText();
  EXPECT_EQ(proc.CountInLog("Display closing"), 0u) << proc.LogText();
  FocusQuestion(x, mainWindow);
  x.Keys("alt+n");
  EXPECT_TRUE(proc.WaitForLog("Question \"Ukončit displej?\": No\r\n", 3s)) << proc.LogText();
  EXPECT_TRUE(WaitForWindows(x, 1));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(proc.Running());
  EXPECT_EQ(proc.CountInLog("Display closing"), 0u) << proc.LogText();

  // "Ano" ends it, saved, logged with who asked.
  std::filesystem::remove(proc.SettingsFile());
  ASSERT_TRUE(SendWmDeleteWindow(x.Display, mainWindow));
  ASSERT_TRUE(WaitForWindows(x, 2)) << "no question over the window\n" << proc.LogText();
  FocusQuestion(x, mainWindow);
  x.Keys("alt+a");
  EXPECT_EQ(proc.WaitExit(10s), 0) << proc.LogText();
  const std::string log = proc.LogText();
  EXPECT_NE(log.find("Question \"Ukončit displej?\": Yes"), std::string::npos) << log;
  EXPECT_NE(log.find("Display closing, asked by the window manager"), std::string::npos) << log;
  EXPECT_NE(IniValue(proc.SettingsText(), "Settings", "DisplayHeight"), "<missing>");
}

TEST(CloseBySignal, HupEndsCleanlyAndUsr1IsOnlyLogged) {
  TDisplayProcess proc;
  proc.WriteSettings("[Settings]\r\nServerMode=udp\r\nServerPort=" + std::to_string(FreeUdpPort()) +
                     "\r\n[General]\r\nLogToFileLevel=9\r\n");
  ASSERT_TRUE(proc.StartAndWaitReady({"-discport=" + std::to_string(FreeUdpPort())}, 30s))
      << proc.LogText();
  std::filesystem::remove(proc.SettingsFile());
  ASSERT_TRUE(proc.Signal(SIGUSR1));
  EXPECT_TRUE(proc.WaitForLog("Signal SIGUSR1 received, ignored", 5s)) << proc.LogText();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(proc.Running());
  EXPECT_FALSE(std::filesystem::exists(proc.SettingsFile()));

  EXPECT_EQ(proc.Terminate(5s, SIGHUP), 0) << proc.LogText();
  const std::string log = proc.LogText();
  EXPECT_NE(log.find("Signal SIGHUP received, closing"), std::string::npos) << log;
  EXPECT_NE(log.find("Display closing, asked by signal SIGHUP"), std::string::npos) << log;
  EXPECT_NE(IniValue(proc.SettingsText(), "Settings", "ServerMode"), "<missing>");  // saved
}

}  // namespace
