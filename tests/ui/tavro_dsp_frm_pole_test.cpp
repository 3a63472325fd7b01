// The window shows the pole display as it is: a dimmed text at low brightness, and a
// scrolling upper line that moves by the window's own timer.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <memory>

#include "common/test_support.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

class TavroDspFrmPoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = &messages;
    o.Clock = [this] { return now; };
    TDisplaySettings settings;
    settings.DiscoveryPort = testsupport::FreeUdpPort();
    frm = std::make_unique<TTavroDspFrm>(settings, o);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  int TextAlpha() const {
    return frm->DisplayLabel()->palette().color(QPalette::WindowText).alpha();
  }
  TRecordingMessageBox messages;
  int64_t now = 5'000'000;
  std::unique_ptr<TTavroDspFrm> frm;
};

TEST_F(TavroDspFrmPoleTest, BrightnessDimsTheTextUntilOtherTextComes) {
  ASSERT_EQ(TextAlpha(), 255);
  frm->Controller().ProcessSerialData("SALE\x1B*\x01");
  EXPECT_EQ(frm->DisplayLabelText(), "SALE\n");
  EXPECT_EQ(TextAlpha(), 255 * 40 / 100);
  frm->ProcessReceivedData("ONE\r\nTWO");
  EXPECT_EQ(TextAlpha(), 255);
}

TEST_F(TavroDspFrmPoleTest, ScrollingLineMovesByTheWindowTimer) {
  frm->Controller().ProcessSerialData("\x1BQDHELLO\r");
  EXPECT_EQ(frm->DisplayLabelText(), QString(19, ' ') + "H\n");
  now += 2 * kPoleMarqueeStepMs;
  QTest::qWait(3 * kPoleTickMs);  // the timer runs the tick
  EXPECT_EQ(frm->DisplayLabelText(), QString(17, ' ') + "HEL\n");
}

}  // namespace
