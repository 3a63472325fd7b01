// The display band fed by the pole-display inputs: emulated network text, the serial port,
// animations and brightness.
#include <gtest/gtest.h>

#include "app/display_controller.h"
#include "fake_display_view.h"
#include "fake_measurer.h"

namespace {

class DisplayControllerPoleTest : public ::testing::Test {
 protected:
  DisplayControllerPoleTest() : measurer(20.0f, 45.0f, 40.0f), ctl(view, measurer, messages) {
    ctl.SetClock([this] { return now; });
  }
  TFakeDisplayView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  TDisplayController ctl;
  int64_t now = 1'000'000;
};

TEST_F(DisplayControllerPoleTest, NetworkTextKeepsThePlainRulesByDefault) {
  ctl.ProcessReceivedData("\x1BQAHELLO\r");
  // The plain rules give this ESC no meaning: it is dropped rather than shown as a box.
  EXPECT_EQ(ctl.DisplayText(), "QAHELLO\r\n");
  EXPECT_EQ(ctl.int_charsperl_main, 24);
}

TEST_F(DisplayControllerPoleTest, EmulatedNetworkTextCompletesAcrossReads) {
  ctl.Settings().Pole.NetworkEmulation = pemCd5220;
  ctl.ProcessReceivedData("\x1BQBTOTAL 12.50\r\x1BQAHEL");
  EXPECT_EQ(ctl.DisplayText(), "\r\nTOTAL 12.50");
  ctl.ProcessReceivedData("LO\r");
  EXPECT_EQ(ctl.DisplayText(), "HELLO\r\nTOTAL 12.50");
  EXPECT_EQ(ctl.int_charsperl_main, kPoleColumns);
  // Documents still take their own road.
  ctl.Settings().Pole.NetworkEmulation = pemNone;
  ctl.ProcessReceivedData("A\rB");
  EXPECT_EQ(ctl.DisplayText(), "A\r\nB");
  EXPECT_EQ(ctl.int_charsperl_main, 24);
}

TEST_F(DisplayControllerPoleTest, SerialInputWithItsCodePage) {
  ctl.Settings().Pole.SerialEmulation = pemEpson;
  ctl.Settings().Pole.CodePage = sbcpCp852;
  ctl.ProcessSerialData("\x0C\x1F$\x01\x02\xAC\x41J");
  EXPECT_EQ(ctl.DisplayText(), "\r\nČAJ");
  // Plain rules on the serial port too, when asked for.
  ctl.Settings().Pole.SerialEmulation = pemNone;
  ctl.ProcessSerialData("\xAC\x41J\r\nDRUH\xB5");
  EXPECT_EQ(ctl.DisplayText(), "ČAJ\r\nDRUHÁ");
}

TEST_F(DisplayControllerPoleTest, ScrollingUpperLineMovesOnTheTick) {
  ctl.ProcessSerialData("\x1BQBDOBRY DEN\r\x1BQDVITEJTE\r");
  EXPECT_EQ(ctl.DisplayText(), std::string(19, ' ') + "V\r\nDOBRY DEN");
  size_t shown = view.DisplayTexts.size();
  ctl.PoleTick();  // no time passed: nothing new
  EXPECT_EQ(view.DisplayTexts.size(), shown);
  now += kPoleMarqueeStepMs;
  ctl.PoleTick();
  EXPECT_EQ(ctl.DisplayText(), std::string(18, ' ') + "VI\r\nDOBRY DEN");
  // Another text takes the band: the ticks leave it alone.
  ctl.ProcessReceivedData("ONE\r\nTWO");
  now += kPoleMarqueeStepMs;
  ctl.PoleTick();
  EXPECT_EQ(ctl.DisplayText(), "ONE\r\nTWO");
}

TEST_F(DisplayControllerPoleTest, BlinkingAndBrightnessReachTheView) {
  ctl.ProcessSerialData("SALE\x1B*\x01");
  EXPECT_EQ(view.Brightness, 40);
  ctl.ProcessSerialData(
      "\x1F"
      "E\x0A");
  now += 500;
  ctl.PoleTick();
  EXPECT_EQ(ctl.DisplayText(), "\r\n");
  now += 500;
  ctl.PoleTick();
  EXPECT_EQ(ctl.DisplayText(), "SALE\r\n");
  EXPECT_EQ(view.Brightness, 40);
  // Other texts are shown at full brightness.
  ctl.ProcessReceivedData("A\rB");
  EXPECT_EQ(view.Brightness, 100);
}

TEST(PoleBrightness, PercentAndDimmedColour) {
  EXPECT_EQ(PoleBrightnessPercent(1), 40);
  EXPECT_EQ(PoleBrightnessPercent(4), 100);
  EXPECT_EQ(DimmedTextColor(0xFF202020, 100), 0xFF202020u);
  EXPECT_EQ(DimmedTextColor(0xFF202020, 40), 0x66202020u);
}

}  // namespace
