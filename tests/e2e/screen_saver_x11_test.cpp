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

// A connection of the test's own. It stays open for the whole test: when its last client
// goes, the X server resets and forgets the time-out the test set.
class TXConnection {
 public:
  explicit TXConnection(const std::string& display)
      : fConn(xcb_connect(display.c_str(), nullptr)) {}
  ~TXConnection() { xcb_disconnect(fConn); }
  TXConnection(const TXConnection&) = delete;
  TXConnection& operator=(const TXConnection&) = delete;

  bool Ok() const { return !xcb_connection_has_error(fConn); }
  // Time-out and cycle in seconds, as `xset s T T` sets them.
  bool SetSaverTimeout(int16_t seconds) {
    xcb_generic_error_t* error = xcb_request_check(
        fConn, xcb_set_screen_saver_checked(fConn, seconds, seconds, XCB_BLANKING_PREFERRED,
                                            XCB_EXPOSURES_ALLOWED));
    std::free(error);
    return error == nullptr;
  }
  // The saver's state as the server reports it (XCB_SCREENSAVER_STATE_*), -1 on failure.
  int SaverState() {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(fConn)).data->root;
    auto* info =
        xcb_screensaver_query_info_reply(fConn, xcb_screensaver_query_info(fConn, root), nullptr);
    if (!info) return -1;
    const int state = info->state;
    std::free(info);
    return state;
  }

 private:
  xcb_connection_t* fConn;
};

TEST(KeepScreenOnX11, ServerSaverStaysOffWhileTheDisplayRunsAndWorksAgainAfter) {
  if (RunCommand("command -v Xvfb >/dev/null && echo ok") != "ok\n") GTEST_SKIP() << "no Xvfb";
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
  TXConnection conn(x.Display);
  ASSERT_TRUE(conn.Ok());
  ASSERT_TRUE(conn.SetSaverTimeout(1));
  std::this_thread::sleep_for(3s);  // idle well past the time-out
  EXPECT_EQ(conn.SaverState(), XCB_SCREENSAVER_STATE_OFF);

  // Once the display has ended the server's saver works again: nothing was left behind.
  EXPECT_EQ(proc.Terminate(20s), 0) << proc.OutputText();
  EXPECT_TRUE(
      testsupport::WaitFor([&] { return conn.SaverState() == XCB_SCREENSAVER_STATE_ON; }, 6s))
      << "state " << conn.SaverState();
}

}  // namespace
