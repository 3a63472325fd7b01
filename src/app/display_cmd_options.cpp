/*
 * Builds the display program's help and version texts, chooses which one-shot action a command
 * line asks for, checks the -screen option and reads the server values the command line overrides.
 * DisplayActionFor asks DisplayHelpRequested first, so a help word anywhere wins over every other
 * action; otherwise the earliest recognised action argument decides, and none means a normal run.
 * ReadDisplayCmdOptions fills only the optionals whose option is present, and
 * ApplyDisplayCmdOverrides copies only the filled ones into the settings, so an absent option
 * leaves the settings file's value in place.
 */
#include "app/display_cmd_options.h"

#include "app/screen_choice.h"
#include "infra/cmd_line.h"
#include "infra/code_page.h"
#include "infra/ini_values.h"
#include "infra/tavro_version.h"

// A non-empty folders text is appended after a blank line; an empty one adds nothing after the
// fixed text.
std::string DisplayUsageText(const std::string& programName, const std::string& foldersText) {
  return "Usage: " + programName +
         " [options]\n"
         "\n"
         "Tavro customer display.\n"
         "\n"
         "Options:\n"
         "  -formpos=L,T,W,H[,B,R,P]  window geometry overriding the stored placement\n"
         "                            (left, top, width, height, border, reserved, percent\n"
         "                            flag; sizes may end with %)\n"
         "  -closewait=N              wait N seconds at shutdown before the process ends\n"
         "  -mode=udp|tcp|http        server mode (default: ServerMode of the settings file)\n"
         "  -port=N                   display port (default: ServerPort, 9110)\n"
         "  -code=123-456             access code documents must carry (default: SecuredHash)\n"
         "  -discport=N               discovery port (default 37902)\n"
         "  -screen=NAME|N            show the display on this screen (a name from\n"
         "                            --list-screens, e.g. HDMI-1, or its number from 1)\n"
         "  -fullscreen               full screen on that screen\n"
         "  --list-screens            print the screens (number, name, geometry, primary)\n"
         "  --install-autostart       start the display at login (writes\n"
         "                            $XDG_CONFIG_HOME/autostart/TavroDisplay.desktop)\n"
         "  --remove-autostart        remove that file again\n"
         "  --version                 print the version and exit\n"
         "  --help                    show this text and exit\n"
         "\n"
         "Options may start with - or /, values follow = or :. -mode, -port, -code,\n"
         "-screen and -fullscreen override the settings file for this run only: closing the\n"
         "program writes back the file's own values for them (a value changed on the\n"
         "settings page is written as changed). [Settings] Screen=, FullScreen= and\n"
         "KeepScreenOn= (default 1: the desktop is asked not to blank the screen) are the\n"
         "stored forms.\n"
         "\n"
         "Portable mode keeps Settings/, Log/ and LocalData/ beside the program. Installed\n"
         "(run from <prefix>/bin/ with <prefix>/share/tavrodisplay/, or from a folder that\n"
         "cannot be written) it uses $XDG_CONFIG_HOME/TavroDisplay/Settings/ and\n"
         "$XDG_STATE_HOME/TavroDisplay/Log/ and LocalData/.\n" +
         (foldersText.empty() ? std::string() : "\n" + foldersText);
}

bool DisplayHelpRequested(const TCmdLineRQ& cmd) {
  // Part 0 is skipped, so only the later parts are matched, and each must equal a help word
  // exactly, with no value attached.
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == "--help" || p == "-help" || p == "-h" || p == "/?" || p == "-?") return true;
  }
  return false;
}

TDisplayAction DisplayActionFor(const TCmdLineRQ& cmd) {
  if (DisplayHelpRequested(cmd)) return daHelp;
  // Help was ruled out above; among the rest the earliest matching argument decides, so
  // "--list-screens --version" gives daListScreens.
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == "--version" || p == "-version") return daVersion;
    if (p == "--list-screens" || p == "-list-screens") return daListScreens;
    if (p == "--install-autostart" || p == "-install-autostart") return daInstallAutostart;
    if (p == "--remove-autostart" || p == "-remove-autostart") return daRemoveAutostart;
  }
  return daRun;
}

// The program name, one space, then kTavroVersion.
std::string DisplayVersionText() {
  return std::string("TavroDisplay ") + kTavroVersion;
}

// A bare -screen switch is refused before any value is looked at; a given value must be non-blank
// after IniTrim and accepted by ParseScreenWanted, whose reason goes into the message. With no
// -screen option at all the check passes.
bool CheckDisplayCmdOptions(const TCmdLineRQ& cmd, std::string& error) {
  std::string screen;
  if (cmd.IsThereSwitch("screen")) {
    error = "-screen needs a value: -screen=NAME or -screen=N (see --list-screens)";
    return false;
  }
  if (cmd.GetCmdValueEx("screen", screen)) {
    std::string why;
    if (IniTrim(screen).empty()) {
      error = "-screen= needs a screen name or number (see --list-screens)";
      return false;
    }
    if (!ParseScreenWanted(screen, &why)) {
      error = "-screen=" + screen + ": " + why + " (see --list-screens)";
      return false;
    }
  }
  return true;
}

TDisplayCmdOverrides ReadDisplayCmdOptions(const TCmdLineRQ& cmd) {
  TDisplayCmdOverrides o;
  std::string mode;
  // The mode text is compared in lower case, so "-mode=TCP" gives tdsmTCP, while "-mode=serial"
  // still fills the optional, with tdsmUnknown.
  if (cmd.GetCmdValueEx("mode", mode)) {
    std::string m = AsciiLower(mode);
    o.ServerMode = m == "udp"    ? tdsmUDP
                   : m == "tcp"  ? tdsmTCP
                   : m == "http" ? tdsmHTTP
                                 : tdsmUnknown;
  }
  // Filled only when the option carries a value, so without -port the optional stays empty and the
  // settings file's port stands.
  if (cmd.IsThereValue("port"))
    o.ServerPort = static_cast<uint16_t>(cmd.GetCmdValueI("port", kDefaultServerPort));
  std::string code;
  if (cmd.GetCmdValueEx("code", code)) o.DataSecurityCode = code;
  if (cmd.IsThereValue("discport"))
    o.DiscoveryPort = static_cast<uint16_t>(cmd.GetCmdValueI("discport", 37902));
  std::string screen;
  if (cmd.GetCmdValueEx("screen", screen)) o.Screen = screen;
  // FullScreen is always written: false whenever the switch is absent.
  o.FullScreen = cmd.IsThereSwitch("fullscreen");
  return o;
}

// Each filled override replaces its setting and empty ones leave it; only the server mode, port,
// access code and discovery port are copied, not the screen or full-screen choice.
void ApplyDisplayCmdOverrides(const TDisplayCmdOverrides& o, TDisplaySettings& settings) {
  if (o.ServerMode) settings.TD_ServerMode = *o.ServerMode;
  if (o.ServerPort) settings.TD_ServerPort = *o.ServerPort;
  if (o.DataSecurityCode) settings.TD_DataSecurityCode = *o.DataSecurityCode;
  if (o.DiscoveryPort) settings.DiscoveryPort = *o.DiscoveryPort;
}

void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings) {
  ApplyDisplayCmdOverrides(ReadDisplayCmdOptions(cmd), settings);
}
