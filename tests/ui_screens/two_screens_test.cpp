// The display on a machine with two screens (Qt's offscreen platform with two configured
// screens): the window goes to the screen chosen by name or number, full screen or with its
// placement moved inside it, and the choice is not written to the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "app/message_box.h"
#include "common/test_support.h"
#include "ui/window/display_kiosk.h"
#include "ui/window/screen_placement.h"
#include "ui/window/tavro_dsp_frm.h"

namespace fs = std::filesystem;

namespace {

class TwoScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QGuiApplication::screens().size(), 2); }
  std::unique_ptr<TTavroDspFrm> Create(TDisplaySettings settings, TDisplayCmdOverrides o = {}) {
    TTavroDspFrmOptions options;
    options.DelayedServerStart = false;
    options.MessageBox = &fMessages;
    options.Kiosk = true;
    options.Overrides = o;
    settings.KeepScreenOn = false;  // no session bus here
    settings.DiscoveryPort = testsupport::FreeUdpPort();
    auto frm = std::make_unique<TTavroDspFrm>(settings, options);
    frm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    return frm;
  }
  TRecordingMessageBox fMessages;
};

TEST_F(TwoScreensTest, ListsBothScreens) {
  std::string text = ScreenListText(QtScreenInfos(QGuiApplication::screens()));
  EXPECT_EQ(text, "1: Left 800x600+0+0 (primary)\n2: Right 1024x768+800+0\n");
}

TEST_F(TwoScreensTest, FullScreenOnTheScreenChosenByName) {
  TDisplaySettings s;
  s.Screen = "Right";
  s.FullScreen = true;
  auto frm = Create(s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm->isFullScreen(); }, 2000));
  EXPECT_EQ(frm->screen()->name(), "Right");
  EXPECT_EQ(frm->geometry(), QRect(800, 0, 1024, 768));
  EXPECT_EQ(frm->Kiosk()->Placement()->Chooser().CurrentScreen(), "Right");
}

TEST_F(TwoScreensTest, CommandLineNumberMovesThePlacementInsideTheScreen) {
  TDisplaySettings s;
  s.Screen = "Left";
  TDisplayCmdOverrides o;
  o.Screen = "2";
  auto frm = Create(s, o);
  EXPECT_EQ(frm->screen()->name(), "Right");
  EXPECT_FALSE(frm->isFullScreen());
  // The design size, centred on the second screen.
  QRect g = frm->frameGeometry();
  EXPECT_TRUE(QRect(800, 0, 1024, 768).contains(g)) << g.x() << "," << g.y();
  EXPECT_EQ(g.size(), QSize(799, 567));
}

TEST_F(TwoScreensTest, MissingScreenWaitsAsAPlainWindowOnThePrimary) {
  // A typo or an unplugged monitor must not put a full-screen, always-on-top display over the
  // cashier's screen, and must be said whatever the log keeps.
  TDisplaySettings s;
  s.Screen = "HDMI-9";
  s.FullScreen = true;
  s.AlwaysOnTop = true;
  testing::internal::CaptureStderr();
  auto frm = Create(s);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Screen=HDMI-9 names no connected screen (connected: Left, Right)"),
            std::string::npos)
      << err;
  QTest::qWait(200);
  EXPECT_FALSE(frm->isFullScreen());
  EXPECT_EQ(frm->screen()->name(), "Left");
  EXPECT_TRUE(QRect(0, 0, 800, 600).contains(frm->frameGeometry())) << frm->frameGeometry().x();
  EXPECT_TRUE(frm->Kiosk()->Placement()->WaitingForScreen());
  // Only the native window leaves the top; the setting itself stays (it is what gets saved).
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_NE(frm->windowHandle(), nullptr);
  EXPECT_FALSE(frm->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TwoScreensTest, ConnectedScreenKeepsFullScreenAndStaysOnTop) {
  TDisplaySettings s;
  s.Screen = "Right";
  s.FullScreen = true;
  s.AlwaysOnTop = true;
  auto frm = Create(s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frm->isFullScreen(); }, 2000));
  EXPECT_FALSE(frm->Kiosk()->Placement()->WaitingForScreen());
  ASSERT_NE(frm->windowHandle(), nullptr);
  EXPECT_TRUE(frm->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
