/*
 * Tests the display controller against a fake view, a linear fake text measurer and a recording
 * message box, with a clock the fixture moves by hand. It covers how pole text and plain text are
 * split into CR-LF lines, how font sizes and places are fitted to the view's boxes, and when a
 * refit happens. It also covers the timer-driven hiding of the corner buttons and the showing and
 * hiding of the media page.
 */
#include "app/display_controller.h"

#include <gtest/gtest.h>

#include "fake_display_view.h"
#include "fake_measurer.h"

namespace {

class DisplayControllerTest : public ::testing::Test {
 protected:
  // The width check below uses 20 per character at font size 40, the third measurer argument.
  DisplayControllerTest() : measurer(20.0f, 45.0f, 40.0f), ctl(view, measurer, messages) {
    // The controller reads time only through this lambda, so tests move timers by advancing now.
    ctl.SetClock([this] { return now; });
  }
  TFakeDisplayView view;
  TLinearFakeMeasurer measurer;
  TRecordingMessageBox messages;
  TDisplayController ctl;
  int64_t now = 1'000'000;
};

TEST_F(DisplayControllerTest, PoleTextShowsTwoLinesWithCrLf) {
  // The 26 characters after the ESC @ prefix are broken at 24 per line: "HELLO WORLD    TOTAL 12."
  // on the first line and "50" on the second.
  ctl.ProcessReceivedData("\x1B@HELLO WORLD    TOTAL 12.50");
  EXPECT_EQ(view.DisplayText, "HELLO WORLD    TOTAL 12.\r\n50");
  // Empty data still gives two lines, so the band shows only the separator.
  ctl.ProcessReceivedData("");
  EXPECT_EQ(view.DisplayText, "\r\n");
}

TEST_F(DisplayControllerTest, ShowTextNormalisesLineBreaks) {
  // A lone CR and a lone LF each become CR-LF, and an existing CR-LF stays a single break, so
  // "A\r\r\nB" gives two breaks after A.
  ctl.ShowItemsText("A\r\r\nB\nC");
  EXPECT_EQ(view.ItemsText, "A\r\n\r\nB\r\nC");
  EXPECT_EQ(ctl.ItemsText(), "A\r\n\r\nB\r\nC");
  ctl.SetStartupText("TAVRO\nREADY");
  EXPECT_EQ(ctl.RT_StartupText, "TAVRO\r\nREADY");
  EXPECT_EQ(view.DisplayText, "TAVRO\r\nREADY");
}

TEST_F(DisplayControllerTest, FitTextLayoutFitsAndCentresBothTexts) {
  ctl.FitTextLayout();
  // The worked example: 600 x 100 band box at size 40 gives 42.
  EXPECT_FLOAT_EQ(view.DisplayFontSize, 42.0f);
  // Traced: 24 characters at 20 per character at size 40, scaled to size 42, is 24 * 0.5 * 42 =
  // 504.
  EXPECT_FLOAT_EQ(ctl.DisplayActualFullLineWidth, 24 * 20.0f / 40 * 42);
  // The place is 10 wider than the measured line and centred across the 600-wide band.
  EXPECT_FLOAT_EQ(view.DisplayPlace.Width, ctl.DisplayActualFullLineWidth + 10);
  EXPECT_FLOAT_EQ(view.DisplayPlace.X, (600 - ctl.DisplayActualFullLineWidth) / 2);
  EXPECT_FLOAT_EQ(view.DisplayPlace.Y, 0);
  EXPECT_FLOAT_EQ(view.DisplayPlace.Height, 100);
  EXPECT_GT(ctl.ItemsActualFullLineWidth, 0);
  // The items place is centred in the same way inside a box 775 wide.
  EXPECT_FLOAT_EQ(view.ItemsPlace.X, (775 - ctl.ItemsActualFullLineWidth) / 2);
  // Fitting again with the same boxes keeps the sizes.
  float items = view.ItemsFontSize;
  // Fitting is repeatable: the same boxes give the same font sizes.
  ctl.FitTextLayout();
  EXPECT_FLOAT_EQ(view.DisplayFontSize, 42.0f);
  EXPECT_FLOAT_EQ(view.ItemsFontSize, items);
}

TEST_F(DisplayControllerTest, CharsPerLineRefitsOnlyOnChange) {
  // 24 is already in force, so no refit happens; 0 and negative values are taken as 24 and cause
  // none either.
  ctl.SetDisplayCharsPerLine(24);
  EXPECT_EQ(view.DisplayFits, 0);
  ctl.SetDisplayCharsPerLine(0);  // 0 means 24
  ctl.SetDisplayCharsPerLine(-5);
  EXPECT_EQ(view.DisplayFits, 0);
  ctl.SetDisplayCharsPerLine(40);
  EXPECT_EQ(view.DisplayFits, 1);
  EXPECT_EQ(ctl.int_charsperl_main, 40);
  // Pole text sets 24 again.
  ctl.ProcessReceivedData("AB");
  EXPECT_EQ(ctl.int_charsperl_main, 24);
  EXPECT_EQ(view.DisplayFits, 2);
}

TEST_F(DisplayControllerTest, ItemsGeometryWithZeroCharsKeepsTheItemsFont) {
  ctl.FitTextLayout();
  float width = ctl.ItemsActualFullLineWidth;
  int fits = view.ItemsFits;
  // 48 and 15 match the current items geometry, so nothing is refitted.
  ctl.SetItemsGeometry(48, 15);  // unchanged: nothing
  EXPECT_EQ(view.ItemsFits, fits);
  view.ItemsBox = {300, 200};
  // Zero characters keep the font size and the last measured width; only the place is redone,
  // centred in the new 300-wide box.
  ctl.SetItemsGeometry(0, 20);
  EXPECT_EQ(ctl.int_charsperl_multi, 0);
  EXPECT_EQ(ctl.int_linescnt_multi, 20);
  EXPECT_EQ(view.ItemsFits, fits);                       // not re-fitted
  EXPECT_FLOAT_EQ(ctl.ItemsActualFullLineWidth, width);  // placed with the old width
  EXPECT_FLOAT_EQ(view.ItemsPlace.X, (300 - width) / 2);
}

TEST_F(DisplayControllerTest, CornerButtonsHideAtTheFirstTickAfterFiveSeconds) {
  ctl.ShowCornerButtons();
  EXPECT_TRUE(view.CornerButtons);
  // At exactly 5000 ms the buttons remain, so the first tick after that, at 5001, hides them and
  // clears the hide time.
  for (int s = 1; s <= 5; ++s) {
    now += 1000;
    ctl.TimerTick();
    EXPECT_TRUE(view.CornerButtons) << s;
  }
  now += 1;
  ctl.TimerTick();
  EXPECT_FALSE(view.CornerButtons);
  EXPECT_EQ(ctl.btnTDSettingsHideAt, 0);
}

TEST_F(DisplayControllerTest, CornerButtonsStayInDesignModeAndOnTheSettingsPage) {
  ctl.ShowCornerButtons();
  now += 10'000;
  view.DesignMode = true;
  // In design mode the tick keeps the buttons and records the media trigger as false.
  ctl.TimerTick();
  EXPECT_TRUE(view.CornerButtons);
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsFalse);
  view.DesignMode = false;
  view.SettingsPage = true;
  ctl.TimerTick();
  EXPECT_TRUE(view.CornerButtons);
  view.SettingsPage = false;
  ctl.TimerTick();
  EXPECT_FALSE(view.CornerButtons);
}

TEST_F(DisplayControllerTest, MediaTriggerFollowsTheItemsText) {
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsNotSet);
  // The trigger starts unset; the first tick with empty items sets it to true and asks the view to
  // show media once.
  ctl.TimerTick();  // empty items at start: show
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
  EXPECT_EQ(view.MediaShows, 1);
  ctl.TimerTick();  // no reload while shown
  EXPECT_EQ(view.MediaShows, 1);
  // Text of only whitespace and breaks counts as empty, so the trigger stays true.
  ctl.ShowItemsText(" \r\n ");  // blank counts as empty
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
  // Non-blank items switch the trigger to false and hide the media once.
  ctl.ShowItemsText("ROHLIK 2x 3.00");
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsFalse);
  EXPECT_EQ(view.MediaHides, 1);
  ctl.ShowItemsText("");
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
  EXPECT_EQ(view.MediaShows, 2);
}

TEST_F(DisplayControllerTest, MediaWithoutSourceKeepsTheTrigger) {
  // With the demo off and no title page URL there is no source, so the trigger stays unset until a
  // URL is set.
  ctl.Settings().DisplayTavroDemo = false;
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsNotSet);
  EXPECT_EQ(view.MediaShows, 0);
  ctl.Settings().TD_TitlePageUrl = "https://example.invalid/";
  ctl.TimerTick();
  EXPECT_EQ(ctl.RT_LastMediaShowTrigger, tsTrue);
}

}  // namespace
