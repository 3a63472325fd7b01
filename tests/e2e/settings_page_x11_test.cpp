// The settings page driven like a shop person would, with real X events on a virtual X
// server (Xvfb + xdotool): reveal the corner buttons, open the settings, change the port,
// go back and confirm; the display then serves the new port and keeps it at exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <fstream>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "infra/secure/secured_text.h"
#include "x_server.h"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace display_e2e;

bool HaveTools() {
  return RunCommand("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo ok") ==
         "ok\n";
}

TEST(SettingsPageX11, PortChangedOnThePageIsServedAndKeptAtExit) {
  ASSERT_TRUE(HaveTools()) << "Xvfb or xdotool missing: scripts/install-deps installs them";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";

  TDisplayProcess proc;
  proc.SetXDisplay(x.Display);
  uint16_t oldPort = FreeUdpPort();
  uint16_t newPort = FreeUdpPort();
  while (newPort == oldPort) newPort = FreeUdpPort();
  proc.WriteSettings("[Settings]\r\nServerMode=udp\r\nServerPort=" + std::to_string(oldPort) +
                     "\r\nSecuredHash=" + SecuredTextEncode("123-456") +
                     "\r\n[General]\r\nLogToFileLevel=9\r\n");
  ASSERT_TRUE(proc.StartAndWaitReady(
      {"-formpos=0,0,799,567", "-discport=" + std::to_string(FreeUdpPort())}, 30s))
      << proc.LogText();
  std::this_thread::sleep_for(3s);  // the window is mapped and the media page is up
  // Without a window manager nobody gives the window the keyboard: do it by hand, once it
  // is mapped.
  bool focused = false;
  for (int i = 0; i < 50 && !focused; ++i) {
    std::string win = x.Xdo("search --onlyvisible --name 'Tavro displej'");
    win = win.substr(0, win.find('\n'));
    if (!win.empty()) {
      x.Xdo("windowfocus " + win);
      focused = x.Xdo("getwindowfocus") == win + "\n";
    }
    if (!focused) std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(focused) << "no display window on " << x.Display;

  // A press near the top-left corner shows the corner buttons; the settings button (65 x 65
  // at 5, 5) opens the page.
  x.Click(30, 30);
  x.Click(37, 37);
  ASSERT_TRUE(proc.WaitForLog("Settings page opened", 5s)) << proc.LogText();
  std::this_thread::sleep_for(300ms);
  // The back button has the focus; the port box is the fifth control after it.
  x.Keys("Tab Tab Tab Tab Tab ctrl+a " + [&] {
    std::string keys;
    for (char c : std::to_string(newPort)) keys += std::string(" ") + c;
    return keys;
  }());
  // Back (right of the settings button), then Enter confirms the question (Yes preselected).
  x.Click(107, 37);
  x.Keys("Return");
  ASSERT_TRUE(proc.WaitForLog("Question \"Nastavení bylo změněno, uložit změny?\": Yes", 5s))
      << proc.LogText();
  ASSERT_TRUE(proc.WaitForLog("Settings page saved", 5s)) << proc.LogText();

  // The running display now listens on the new port.
  asio::io_context ioc;
  asio::ip::udp::socket s(ioc, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
  bool shown = false;
  for (int i = 0; i < 20 && !shown; ++i) {
    s.send_to(asio::buffer(std::string("NOVYPORT")),
              asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), newPort));
    shown = proc.WaitForLog("Display: NOVY\r\nPORT", 250ms);  // split as a pole display does
  }
  EXPECT_TRUE(shown) << "new port " << newPort << "\n" << proc.LogText().substr(0, 3000);

  EXPECT_EQ(proc.Terminate(10s), 0);
  EXPECT_EQ(IniValue(proc.SettingsText(), "Settings", "ServerPort"), std::to_string(newPort));
}

}  // namespace
