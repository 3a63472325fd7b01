// KeepScreenOn on a bare X server (no desktop, no screen-saver service): the server's own
// saver must not start while the display runs, and must work again once it has ended.
#include <gtest/gtest.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "display_process.h"
#include "x_server.h"

using namespace display_e2e;
using namespace std::chrono_literals;

namespace {

// The saver's state as the server reports it (XCB_SCREENSAVER_STATE_*), -1 on failure.
int SaverState(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  int state = -1;
  if (c && !xcb_connection_has_error(c)) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (auto* info =
            xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root), nullptr)) {
      state = info->state;
      std::free(info);
    }
  }
  if (c) xcb_disconnect(c);
  return state;
}

TEST(KeepScreenOnX11, ServerSaverStaysOffWhileTheDisplayRunsAndWorksAgainAfter) {
  if (RunCommand("command -v Xvfb xset >/dev/null && echo ok") != "ok\n")
    GTEST_SKIP() << "Xvfb or xset missing";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty());
  TDisplayProcess proc;
  proc.SetXDisplay(x.Display);
  proc.WriteSettings("[General]\nLogToFileLevel=9\n[Settings]\nKeepScreenOn=1\n");
  ASSERT_TRUE(proc.StartAndWaitReady(
      {"-port=" + std::to_string(FreeUdpPort()), "-discport=" + std::to_string(FreeUdpPort())}))
      << proc.OutputText() << proc.LogText();
  EXPECT_TRUE(proc.WaitForLog("X screen saver and DPMS suspended", 5s)) << proc.LogText();

  // An administrator's short time-out, set after the display started, must not blank it.
  RunCommand("DISPLAY=" + x.Display + " xset s 1 1 s blank");
  std::this_thread::sleep_for(3s);  // idle well past the time-out
  EXPECT_EQ(SaverState(x.Display), XCB_SCREENSAVER_STATE_OFF);

  // Once the display has ended the server's saver works again: nothing was left behind.
  EXPECT_EQ(proc.Terminate(20s), 0) << proc.OutputText();
  EXPECT_TRUE(
      testsupport::WaitFor([&] { return SaverState(x.Display) == XCB_SCREENSAVER_STATE_ON; }, 6s))
      << "state " << SaverState(x.Display);
}

}  // namespace
