/*
 * Tests how the Screen= setting picks a monitor. ParseScreenWanted turns the text into a name or a
 * 1-based number. FindScreen and PrimaryScreen look that up in a screen list, and PlaceOnScreen
 * fits the window rectangle to the target. TScreenChooser keeps the choice and the current screen
 * across Start, ScreenAdded and ScreenRemoved. Each call returns a TScreenDecision saying whether
 * to move, where, and whether to go full screen. Screen builds 1920×1080 monitors side by side at
 * the given x.
 */
#include "app/settings/screen_choice.h"

#include <gtest/gtest.h>

namespace {

TScreenInfo Screen(std::string name, int x, bool primary = false) {
  return {std::move(name), {x, 0, 1920, 1080}, primary};
}

const std::vector<TScreenInfo> kOne = {Screen("eDP-1", 0, true)};
const std::vector<TScreenInfo> kTwo = {Screen("eDP-1", 0, true), Screen("HDMI-1", 1920)};

// A text that does not parse fails the test, and the empty choice is returned so the test can go
// on.
TScreenWanted Wanted(const std::string& text) {
  auto w = ParseScreenWanted(text);
  EXPECT_TRUE(w) << text;
  return w.value_or(TScreenWanted{});
}

struct TParseCase {
  const char* text;
  bool ok;
  const char* stored;
  int number;
};

TEST(ScreenChoice, ParsesNamesNumbersAndRejectsBadValues) {
  // Text is trimmed. "01" keeps its text but reads as number 2's neighbour 1. "0" and "100" are
  // rejected as numbers, and so is a control character in a name. A dotted name such as "DP-1.2"
  // is kept as a name with number 0.
  const TParseCase cases[] = {
      {"", true, "", 0},          {"  HDMI-1 ", true, "HDMI-1", 0},
      {"2", true, "2", 2},        {"01", true, "01", 1},
      {"0", false, "", 0},        {"100", false, "", 0},
      {"HD\x01MI", false, "", 0}, {"DP-1.2", true, "DP-1.2", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    auto w = ParseScreenWanted(c.text, &error);
    ASSERT_EQ(w.has_value(), c.ok) << c.text;
    if (!c.ok) {
      // Every rejection must also fill the error text.
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(w->Text, c.stored) << c.text;
    EXPECT_EQ(w->Number, c.number) << c.text;
  }
}

TEST(ScreenChoice, FindsByNameThenCaseInsensitiveAndByNumber) {
  // Numbers are 1-based: "1" finds index 0 and "3" finds nothing among two screens. An empty
  // choice finds no screen.
  EXPECT_EQ(FindScreen(kTwo, Wanted("HDMI-1")), 1);
  EXPECT_EQ(FindScreen(kTwo, Wanted("hdmi-1")), 1);
  EXPECT_EQ(FindScreen(kTwo, Wanted("1")), 0);
  EXPECT_EQ(FindScreen(kTwo, Wanted("2")), 1);
  EXPECT_EQ(FindScreen(kTwo, Wanted("3")), -1);
  EXPECT_EQ(FindScreen(kTwo, Wanted("DP-2")), -1);
  EXPECT_EQ(FindScreen(kTwo, Wanted("")), -1);
  // An exact name wins over one that only matches ignoring case.
  std::vector<TScreenInfo> both = {Screen("hdmi-1", 0, true), Screen("HDMI-1", 1920)};
  // The exact "HDMI-1" at index 1 wins even though the case-insensitive match at index 0 comes
  // first in the list.
  EXPECT_EQ(FindScreen(both, Wanted("HDMI-1")), 1);
  EXPECT_EQ(PrimaryScreen(kTwo), 0);
  EXPECT_EQ(PrimaryScreen({Screen("A", 0), Screen("B", 1920, true)}), 1);
  EXPECT_EQ(PrimaryScreen({}), -1);
}

TEST(ScreenChoice, PlacesTheWindowInsideTheTarget) {
  // A window from elsewhere keeps its size and is centred: x = 1920 + (1920 − 800) / 2 = 2480 and
  // y = (1080 − 600) / 2 = 240. A window larger than the target is cut down to the target
  // rectangle.
  const TScreenRect second{1920, 0, 1920, 1080};
  // Full screen covers the screen.
  EXPECT_EQ(PlaceOnScreen({10, 10, 800, 600}, second, true), second);
  // A saved placement on the target stays.
  EXPECT_EQ(PlaceOnScreen({2000, 100, 800, 600}, second, false),
            (TScreenRect{2000, 100, 800, 600}));
  // One elsewhere keeps its size and is centred on the target.
  EXPECT_EQ(PlaceOnScreen({10, 10, 800, 600}, second, false),
            (TScreenRect{1920 + 560, 240, 800, 600}));
  // Larger than the target: shrunk to it.
  EXPECT_EQ(PlaceOnScreen({0, 0, 4000, 2000}, {0, 0, 1024, 768}, false),
            (TScreenRect{0, 0, 1024, 768}));
}

TEST(ScreenChooser, NamedScreenPresentAtStart) {
  // The second argument asks for full screen. Start takes the screens and the index holding the
  // saved placement, with -1 for none.
  TScreenChooser c(Wanted("HDMI-1"), false);
  TScreenDecision d = c.Start(kTwo, 0);
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 1);
  EXPECT_TRUE(d.OnWanted);
  EXPECT_EQ(c.CurrentScreen(), "HDMI-1");
}

TEST(ScreenChooser, MissingAtStartUsesPrimaryThenMovesWhenConnected) {
  TScreenChooser c(Wanted("HDMI-1"), true);
  // With the wanted screen absent, the window goes to the primary screen with Missing set.
  // FullScreen is off even though the setting asks for it.
  TScreenDecision d = c.Start(kOne, -1);
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 0);
  EXPECT_FALSE(d.OnWanted);
  // Waiting on the cashier's screen: a plain window, never full screen over their work.
  EXPECT_TRUE(d.Missing);
  EXPECT_FALSE(d.FullScreen);
  EXPECT_EQ(c.CurrentScreen(), "eDP-1");
  // Another screen that is not the wanted one changes nothing.
  EXPECT_FALSE(c.ScreenAdded({Screen("eDP-1", 0, true), Screen("DP-3", 1920)}).Move);
  // Once the wanted screen appears, the window moves there, Missing clears and full screen is
  // restored.
  d = c.ScreenAdded(kTwo);
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 1);
  EXPECT_TRUE(d.OnWanted);
  EXPECT_FALSE(d.Missing);
  EXPECT_TRUE(d.FullScreen);
  EXPECT_EQ(c.CurrentScreen(), "HDMI-1");
  // Gone again: back to a plain window on the primary screen.
  d = c.ScreenRemoved(kOne, "HDMI-1");
  EXPECT_TRUE(d.Missing);
  EXPECT_FALSE(d.FullScreen);
  // The wanted screen is reconnected first so the next line checks that a screen already in use is
  // not left.
  d = c.ScreenAdded(kTwo);
  // Already there: a further screen does not move it again.
  EXPECT_FALSE(c.ScreenAdded({kTwo[0], kTwo[1], Screen("DP-3", 3840)}).Move);
}

TEST(ScreenChooser, RemovedWhileShownGoesToPrimaryAndBackWhenReconnected) {
  TScreenChooser c(Wanted("HDMI-1"), false);
  c.Start(kTwo, 0);
  TScreenDecision d = c.ScreenRemoved(kOne, "HDMI-1");
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 0);
  EXPECT_EQ(c.CurrentScreen(), "eDP-1");
  EXPECT_TRUE(c.ScreenAdded(kTwo).Move);
  EXPECT_EQ(c.CurrentScreen(), "HDMI-1");
}

TEST(ScreenChooser, RemovingAnotherScreenLeavesTheWindow) {
  TScreenChooser c(Wanted("HDMI-1"), false);
  std::vector<TScreenInfo> three = {kTwo[0], kTwo[1], Screen("DP-3", 3840)};
  c.Start(three, 0);
  // Only the removal of the current screen moves the window. DP-3 going away leaves it on HDMI-1.
  EXPECT_FALSE(c.ScreenRemoved(kTwo, "DP-3").Move);
  EXPECT_EQ(c.CurrentScreen(), "HDMI-1");
}

TEST(ScreenChooser, WithoutChoiceThePlacementStandsUnlessFullScreen) {
  TScreenChooser plain(TScreenWanted{}, false);
  // With no choice and no full screen, the saved placement on screen 1 is not moved. Losing that
  // screen still moves the window to the primary one.
  EXPECT_FALSE(plain.Start(kTwo, 1).Move);
  // The screen the window was on goes: it is moved to the primary one, not lost.
  TScreenDecision d = plain.ScreenRemoved(kOne, "HDMI-1");
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 0);

  TScreenChooser full(TScreenWanted{}, true);
  d = full.Start(kTwo, 1);
  EXPECT_TRUE(d.Move);
  EXPECT_EQ(d.Screen, 1);  // full screen where the saved placement lies
  EXPECT_TRUE(d.FullScreen);
  EXPECT_FALSE(d.Missing);
  EXPECT_TRUE(full.FullScreen());
}

TEST(ScreenChooser, NumberedChoiceAndNoScreensAtAll) {
  // The number "2" selects index 1, and that counts as being on the wanted screen. With an empty
  // screen list, Start returns no move even though a screen is wanted.
  TScreenChooser c(Wanted("2"), true);
  TScreenDecision d = c.Start(kTwo, 0);
  EXPECT_EQ(d.Screen, 1);
  EXPECT_TRUE(d.OnWanted);
  TScreenChooser none(Wanted("HDMI-1"), true);
  EXPECT_FALSE(none.Start({}, -1).Move);
}

TEST(ScreenChoice, MissingScreenTextNamesTheValueAndWhatIsConnected) {
  // The message quotes the setting as written and lists the connected names, comma-separated in
  // list order, with "none" when the list is empty.
  EXPECT_EQ(MissingScreenText(kTwo, Wanted("HDMI2")),
            "Screen=HDMI2 names no connected screen (connected: eDP-1, HDMI-1); the display "
            "shows as a normal window on the primary screen until it is connected");
  EXPECT_NE(MissingScreenText({}, Wanted("3")).find("(connected: none)"), std::string::npos);
}

TEST(ScreenChoice, ListText) {
  std::vector<TScreenInfo> screens = {Screen("eDP-1", 0, true),
                                      {"HDMI-1", {-1280, -10, 1280, 1024}, false}};
  // Each screen's line is its 1-based number, name, width x height, and the x and y offsets with
  // their own signs, so -1280 and -10 show as "-1280-10". The primary screen is marked.
  EXPECT_EQ(ScreenListText(screens),
            "1: eDP-1 1920x1080+0+0 (primary)\n2: HDMI-1 1280x1024-1280-10\n");
}

}  // namespace
