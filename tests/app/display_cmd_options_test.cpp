#include "app/display_cmd_options.h"

#include <gtest/gtest.h>

#include "infra/cmd_line.h"
#include "infra/tavro_version.h"

namespace {

TEST(DisplayCmdOptions, ServerOptionsOverrideTheSettings) {
  TCmdLineRQ cmd({"TavroDisplay", "-mode=TCP", "/port:19000", "-code=123-456", "-discport=19001"});
  TDisplaySettings s;
  ApplyDisplayCmdOptions(cmd, s);
  EXPECT_EQ(s.TD_ServerMode, tdsmTCP);
  EXPECT_EQ(s.TD_ServerPort, 19000);
  EXPECT_EQ(s.TD_DataSecurityCode, "123-456");
  EXPECT_EQ(s.DiscoveryPort, 19001);
}

TEST(DisplayCmdOptions, MissingOptionsKeepDefaultsAndUnknownModeIsReported) {
  TDisplaySettings s;
  ApplyDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-closewait=2"}), s);
  EXPECT_EQ(s.TD_ServerMode, tdsmUDP);
  EXPECT_EQ(s.TD_ServerPort, 9110);
  EXPECT_EQ(s.DiscoveryPort, 37902);
  ApplyDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-mode=serial", "-port=x"}), s);
  EXPECT_EQ(s.TD_ServerMode, tdsmUnknown);
  EXPECT_EQ(s.TD_ServerPort, 9110);
}

TEST(DisplayCmdOptions, HelpAndUsage) {
  EXPECT_TRUE(DisplayHelpRequested(TCmdLineRQ({"TavroDisplay", "--help"})));
  EXPECT_TRUE(DisplayHelpRequested(TCmdLineRQ({"TavroDisplay", "/?"})));
  EXPECT_FALSE(DisplayHelpRequested(TCmdLineRQ({"TavroDisplay", "-port=1"})));
  std::string usage = DisplayUsageText("TavroDisplay");
  for (const char* opt : {"-formpos=", "-closewait=N", "-mode=", "-port=", "-code=", "-discport="})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

}  // namespace

namespace {

TEST(DisplayCmdOptions, ActionsVersionAndScreenOptions) {
  struct TCase {
    std::vector<std::string> args;
    TDisplayAction action;
  };
  const TCase cases[] = {
      {{"TavroDisplay"}, daRun},
      {{"TavroDisplay", "--version"}, daVersion},
      {{"TavroDisplay", "-port=1", "--list-screens"}, daListScreens},
      {{"TavroDisplay", "--install-autostart"}, daInstallAutostart},
      {{"TavroDisplay", "--remove-autostart"}, daRemoveAutostart},
      {{"TavroDisplay", "--version", "--help"}, daHelp},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayActionFor(TCmdLineRQ(c.args)), c.action);
  EXPECT_EQ(DisplayVersionText(), std::string("TavroDisplay ") + kTavroVersion);

  TDisplayCmdOverrides o =
      ReadDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-screen=HDMI-1", "-fullscreen"}));
  EXPECT_EQ(o.Screen, "HDMI-1");
  EXPECT_TRUE(o.FullScreen);
  o = ReadDisplayCmdOptions(TCmdLineRQ({"TavroDisplay"}));
  EXPECT_FALSE(o.Screen);
  EXPECT_FALSE(o.FullScreen);

  std::string usage = DisplayUsageText("TavroDisplay", "Folders (x):\n");
  for (const char* opt : {"-screen=", "-fullscreen", "--list-screens", "--install-autostart",
                          "--remove-autostart", "--version", "Folders (x):"})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

TEST(DisplayCmdOptions, BadScreenValuesAreRefused) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"TavroDisplay", "-screen=2"}, true},
      {{"TavroDisplay", "-screen=HDMI-1"}, true},
      {{"TavroDisplay"}, true},
      {{"TavroDisplay", "-screen="}, false},
      {{"TavroDisplay", "-screen=0"}, false},
      {{"TavroDisplay", "-screen=999"}, false},
      {{"TavroDisplay", "-screen"}, false},
  };
  for (const auto& [args, ok] : cases) {
    std::string error;
    EXPECT_EQ(CheckDisplayCmdOptions(TCmdLineRQ(args), error), ok) << args.back();
    EXPECT_EQ(error.empty(), ok) << args.back() << ": " << error;
  }
}

}  // namespace
