/*
 * Tests MissingGraphicalSessionText, which returns an empty string when a window can open and an
 * explanatory message otherwise. The environment comes as a three-value struct and the arguments
 * as a vector, so each case is plain data and no real process environment is read.
 */
#include "app/graphical_session.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphicalSession, StartsOnlyWhereAWindowCanOpen) {
  struct TCase {
    const char* Name;
    TGraphicalEnvironment Env;
    std::vector<std::string> Args;
    bool Starts;
  } cases[] = {
      {"X session", {":0", "", ""}, {}, true},
      {"Wayland session", {"", "wayland-0", ""}, {}, true},
      {"nothing", {"", "", ""}, {}, false},
      {"offscreen by variable (every test)", {"", "", "offscreen"}, {}, true},
      {"offscreen with options", {"", "", "offscreen:fontengine=freetype"}, {}, true},
      {"offscreen by argument", {"", "", ""}, {"-platform", "offscreen"}, true},
      {"two dashes", {"", "", ""}, {"--platform", "offscreen"}, true},
      {"argument wins over the variable", {"", "", "offscreen"}, {"-platform", "xcb"}, false},
      {"xcb asked, no X", {"", "wayland-0", "xcb"}, {}, false},
      {"wayland asked, no Wayland", {":0", "", "wayland"}, {}, false},
      {"list: one that works is enough", {":0", "", "wayland;xcb"}, {}, true},
      {"vnc needs no session", {"", "", "vnc"}, {}, true},
      {"-platform= is not the toolkit's form", {"", "", ""}, {"-platform=offscreen"}, false},
      {"-platform without a name", {"", "", ""}, {"-platform"}, false},
  };
  // An empty text means the program would start. The case name and the message are streamed so
  // that a failing row can be identified.
  for (const TCase& c : cases) {
    const std::string text = MissingGraphicalSessionText(c.Env, c.Args, "TavroDisplay");
    EXPECT_EQ(text.empty(), c.Starts) << c.Name << "\n" << text;
  }
}

// An empty environment with no arguments is the case where nothing can open. The test looks only
// for key parts of the message, so the wording around them may change, and it requires a final
// newline and no advice to reinstall.
TEST(GraphicalSession, MessageSaysWhatIsMissingAndWhatToDo) {
  const std::string text = MissingGraphicalSessionText({}, {}, "TavroDisplay");
  for (const char* part : {"TavroDisplay: no graphical session found", "DISPLAY", "WAYLAND_DISPLAY",
                           "systemctl --user import-environment", "QT_QPA_PLATFORM=offscreen"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("Reinstalling"), std::string::npos);
}

}  // namespace
