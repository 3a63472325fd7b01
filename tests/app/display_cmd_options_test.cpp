#include "app/display_cmd_options.h"

#include <gtest/gtest.h>

#include "infra/cmd_line.h"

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
