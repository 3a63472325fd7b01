/*
 * Checks the Qt adapter that lets the form loader read and set a real widget's name, size,
 * screens, border and window state. It also checks that loading and saving through an in-memory
 * ini place the window as expected. The fixture's loader takes its command-line position from
 * formPos and reports one only when formPos is non-empty; the ini text lives in buffer.
 */
#include "ui/window/form_placement_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {

class FormPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setObjectName("TavroDspFrm");
    window.resize(400, 300);
    loader.GetFormPosValue = [this](std::string& v) {
      v = formPos;
      return !formPos.empty();
    };
    screen = QGuiApplication::primaryScreen()->geometry().size();
  }
  QWidget window;
  TFormLoader loader;
  std::string formPos;
  std::string buffer;
  QSize screen;
  // Placement without window state, centred on the first start, with a command-line position
  // allowed.
  static constexpr TLoadFormOptions kDisplayLoad =
      lfoNoState | lfCenterFormFirstTime | lfAllowCommandLinePos;
};

}  // namespace

TEST_F(FormPlacementTest, AdapterReportsTheWidgetAndTheScreens) {
  TQtFormPlacement p(&window);
  EXPECT_EQ(p.FormName(), "TavroDspFrm");
  EXPECT_EQ(TQtFormPlacement(&window, "Other").FormName(), "Other");
  EXPECT_EQ(p.ClientWidth(), 400);
  EXPECT_EQ(p.ScreenWidth(), screen.width());
  // The first work area is the primary screen's available geometry.
  ASSERT_FALSE(p.MonitorWorkAreas().empty());
  QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(p.MonitorWorkAreas()[0],
            (TFormRect{avail.x(), avail.y(), avail.width(), avail.height()}));
}

TEST_F(FormPlacementTest, FirstStartCentresTheRealWindow) {
  TQtFormPlacement p(&window);
  TMemIniFileRQ ini(&buffer);
  loader.LoadFormIniObj(ini, p, kDisplayLoad);
  window.show();
  EXPECT_EQ(window.frameGeometry().topLeft(),
            QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
  EXPECT_EQ(window.frameGeometry().size(), QSize(400, 300));  // the outer size
}

TEST_F(FormPlacementTest, StoredOffScreenPlacementComesBackAndIsSaved) {
  TQtFormPlacement p(&window);
  TMemIniFileRQ ini(&buffer);
  ini.SetText("[Forms\\TavroDspFrm]\r\nLeft=5000\r\nTop=40\r\nWidth=320\r\nHeight=200\r\n");
  loader.LoadFormIniObj(ini, p, kDisplayLoad);
  window.show();
  // Left=5000 lies off the screen, and the window comes back at the top-left corner with its
  // stored 320x200.
  EXPECT_EQ(window.frameGeometry(), QRect(0, 0, 320, 200));

  window.move(30, 40);
  bool changed = false;
  loader.SaveFormIniObj(ini, &p, changed, sfoNoState);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ini.ReadInteger("Forms\\TavroDspFrm", "Left", -1), 30);
  EXPECT_EQ(ini.ReadInteger("Forms\\TavroDspFrm", "Top", -1), 40);
  EXPECT_EQ(ini.ReadInteger("Forms\\TavroDspFrm", "Width", -1), window.frameGeometry().width());
  // Saving with sfoNoState writes the new position but no WindowState.
  EXPECT_FALSE(ini.ValueExists("Forms\\TavroDspFrm", "WindowState"));
}

TEST_F(FormPlacementTest, FormPosGeometryAndBorder) {
  TQtFormPlacement p(&window);
  TMemIniFileRQ ini(&buffer);
  formPos = "0,0,50%,50%";
  loader.LoadFormIniObj(ini, p, kDisplayLoad);
  // Percent values are of the screen: 50% of 1920x1080 gives 960x540.
  EXPECT_EQ(window.geometry(), QRect(0, 0, screen.width() / 2, screen.height() / 2));

  formPos = "10,20,300,200,0";
  loader.LoadFormIniObj(ini, p, kDisplayLoad);
  // A fifth field of 0 means no border, so the window becomes frameless; setting bsSizeable takes
  // the hint off again.
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(p.BorderStyle(), bsNone);
  EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
  p.SetBorderStyle(bsSizeable);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(FormPlacementTest, WindowStateRoundTrip) {
  TQtFormPlacement p(&window);
  window.show();
  p.SetWindowState(wsMaximized);
  EXPECT_EQ(p.WindowState(), wsMaximized);
  p.SetWindowState(wsNormal);
  EXPECT_EQ(p.WindowState(), wsNormal);
}
