#include "app/settings/display_cmd_options.h"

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
  // Refused before the start (CheckDisplayCmdOptions); read as they are, they change nothing
  // a bad run could rely on.
  ApplyDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-mode=serial", "-port=x"}), s);
  EXPECT_EQ(s.TD_ServerMode, tdsmUnknown);
  EXPECT_EQ(s.TD_ServerPort, 9110);
  ApplyDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-mode=HTTPS"}), s);
  EXPECT_EQ(s.TD_ServerMode, tdsmHTTP);  // the HTTP mode is HTTPS: the natural guess works
}

// Values of this program's own options are checked before the start (exit code 2);
// formpos and closewait keep their lenient rules; single-dash unknown options are ignored,
// "--" ones that neither this program nor Qt reads are refused (a typo must not start a
// second display silently).
TEST(DisplayCmdOptions, BadValuesAndUnknownDoubleDashOptionsAreRefused) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-mode=udp", "-port=9110", "-code=123-456", "-discport=37902"}, nullptr},
      {{"-mode=https"}, nullptr},
      {{"/mode:TCP", "/port:65535"}, nullptr},
      {{"-code="}, nullptr},  // no code for this run
      {{"-formpos=abc", "-closewait=x"}, nullptr},
      {{"-whatever=1", "-reverse"}, nullptr},
      {{"--platform", "offscreen", "--style=fusion", "--qwindowgeometry", "10x10"}, nullptr},
      {{"--help"}, nullptr},
      {{"--webEngineArgs", "--disable-gpu", "--anything"}, nullptr},
      {{"-mode=ftp"}, "-mode=ftp: expected udp, tcp or http"},
      {{"-mode"}, "-mode needs a value"},
      {{"-port=99999"}, "-port=99999: not a port (1..65535)"},
      {{"-port=abc"}, "-port=abc: not a port"},
      {{"-port=0"}, "-port=0: not a port"},
      {{"-port"}, "-port needs a value"},
      {{"-discport=70000"}, "-discport=70000: not a port"},
      {{"-code=12345"}, "-code: an access code has the form 123-456"},
      {{"-code=023-456"}, "-code: an access code has the form"},
      {{"--fullscren"}, "unknown option --fullscren (see --help)"},
      {{"--port-x=1"}, "unknown option --port-x=1"},
  };
  for (const auto& [args, errPart] : cases) {
    std::vector<std::string> argv = {"TavroDisplay"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    const bool ok = CheckDisplayCmdOptions(TCmdLineRQ(argv), error);
    EXPECT_EQ(ok, errPart == nullptr) << args.front() << ": " << error;
    if (errPart) {
      EXPECT_NE(error.find(errPart), std::string::npos) << error;
    }
  }
  // A refused code is not repeated in the message: it may be a mistyped real one.
  std::string error;
  CheckDisplayCmdOptions(TCmdLineRQ({"TavroDisplay", "-code=987-65"}), error);
  EXPECT_EQ(error.find("987-65"), std::string::npos) << error;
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
      {{"TavroDisplay", "--set-admin-password", "pw.txt"}, daSetAdminPassword},
      {{"TavroDisplay", "--set-admin-password=-"}, daSetAdminPassword},
      {{"TavroDisplay", "--set-admin-passwords", "x"}, daRun},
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
  for (const char* opt :
       {"-screen=", "-fullscreen", "--list-screens", "--install-autostart", "--remove-autostart",
        "--set-admin-password FILE", "--version", "Folders (x):"})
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

namespace {

// Saving during a run with -mode/-port/-code: the file keeps its own value for a key while the
// command-line value is still in force, and takes a value changed in the program since.
TEST(DisplayCmdOptions, SettingsForFileKeepsTheFilesValuesOfOverridesInForce) {
  TDisplaySettings file;
  file.TD_ServerMode = tdsmUDP;
  file.TD_ServerPort = 9110;
  file.TD_DataSecurityCode = "111-111";
  TDisplayCmdOverrides o;
  o.ServerMode = tdsmTCP;
  o.ServerPort = 9200;
  o.DataSecurityCode = "222-222";
  struct Case {
    const char* name;
    TTDServerMode mode;
    uint16_t port;
    const char* code;
    TTDServerMode wantMode;
    uint16_t wantPort;
    const char* wantCode;
  } cases[] = {
      {"all in force", tdsmTCP, 9200, "222-222", tdsmUDP, 9110, "111-111"},
      {"all changed since", tdsmHTTP, 9300, "333-333", tdsmHTTP, 9300, "333-333"},
      {"port changed", tdsmTCP, 9300, "222-222", tdsmUDP, 9300, "111-111"},
  };
  for (const auto& c : cases) {
    TDisplaySettings now = file;
    now.TD_ServerMode = c.mode;
    now.TD_ServerPort = c.port;
    now.TD_DataSecurityCode = c.code;
    now.DisplayHeight = 200;  // not a command-line key: always as it is now
    const TDisplaySettings out = SettingsForFile(now, file, o);
    EXPECT_EQ(out.TD_ServerMode, c.wantMode) << c.name;
    EXPECT_EQ(out.TD_ServerPort, c.wantPort) << c.name;
    EXPECT_EQ(out.TD_DataSecurityCode, c.wantCode) << c.name;
    EXPECT_EQ(out.DisplayHeight, 200) << c.name;
  }
  // Without overrides everything is written as it is.
  TDisplaySettings now = file;
  now.TD_ServerPort = 9200;
  EXPECT_EQ(SettingsForFile(now, file, {}).TD_ServerPort, 9200);
}

}  // namespace
