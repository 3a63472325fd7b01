/*
 * Turns the display program's command line into one run's behaviour. DisplayActionFor decides
 * whether the run is a one-off action (help, version, screen list, autostart, admin password) or a
 * normal start. For a normal start CheckDisplayCmdOptions has to pass before
 * ReadDisplayCmdOptions, because reading maps a bad mode to tdsmUnknown and narrows ports to 16
 * bits without checking them. ApplyDisplayCmdOverrides then copies the given server values into
 * the settings, and at close SettingsForFile puts the file's own values back for any key still
 * holding its command-line value.
 */
#include "app/settings/display_cmd_options.h"

#include <charconv>
#include <span>

#include "app/settings/admin_password_command.h"
#include "app/settings/screen_choice.h"
#include "app/settings/settings_page_rules.h"
#include "infra/cmd_line.h"
#include "infra/ini/ini_values.h"
#include "infra/tavro_version.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

std::string DisplayUsageText(const std::string& programName, const std::string& foldersText) {
  // The folders text follows after a blank line only when it is non-empty, so callers without it
  // get the bare usage.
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
         "  -mode=udp|tcp|http        server mode; http (also written https) is HTTPS\n"
         "                            (default: ServerMode of the settings file)\n"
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
         "  --set-admin-password FILE set the password of the remote administration: the\n"
         "                            first line of FILE (- = typed at the terminal), at\n"
         "                            least 10 characters; only a salted hash is stored, as\n"
         "                            [Admin] PasswordHash= in the settings file\n"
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
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    // Parts are compared whole and with case, so "--HELP" or "--help=1" do not ask for help.
    if (p == "--help" || p == "-help" || p == "-h" || p == "/?" || p == "-?") return true;
  }
  return false;
}

TDisplayAction DisplayActionFor(const TCmdLineRQ& cmd) {
  // Help is searched over the whole line first, so "--version --help" gives daHelp; the other
  // actions go by position, and the first one on the line wins.
  if (DisplayHelpRequested(cmd)) return daHelp;
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == "--version" || p == "-version") return daVersion;
    if (p == "--list-screens" || p == "-list-screens") return daListScreens;
    if (p == "--install-autostart" || p == "-install-autostart") return daInstallAutostart;
    if (p == "--remove-autostart" || p == "-remove-autostart") return daRemoveAutostart;
    if (IsAdminPasswordOption(p)) return daSetAdminPassword;
  }
  return daRun;
}

std::string DisplayVersionText() {
  return std::string("TavroDisplay ") + kTavroVersion;
}

namespace {

// Options of this program given with "--" (the Windows-style ones may take it too).
constexpr std::string_view kOwnOptions[] = {
    "help",       "version", "list-screens", "install-autostart", "remove-autostart",
    "mode",       "port",    "code",         "discport",          "screen",
    "fullscreen", "formpos", "closewait",    "set-admin-password"};
// Options Qt reads from the command line (it takes "--name" as "-name" too).
constexpr std::string_view kToolkitOptions[] = {"platform",      "platformpluginpath",
                                                "platformtheme", "plugin",
                                                "qmljsdebugger", "qwindowgeometry",
                                                "qwindowicon",   "qwindowtitle",
                                                "reverse",       "session",
                                                "style",         "stylesheet",
                                                "widgetcount",   "display",
                                                "geometry",      "title",
                                                "name",          "visual",
                                                "ncols",         "cmap",
                                                "nograb",        "dograb",
                                                "sync",          "fn",
                                                "font",          "bg",
                                                "background",    "fg",
                                                "foreground",    "btn",
                                                "button",        "im",
                                                "inputstyle",    "testability"};
// Everything after this one is the web view's (Chromium switches).
constexpr std::string_view kWebEngineArgs = "--webEngineArgs";

// Names compare ignoring ASCII case, so "--FullScreen" counts as the known "fullscreen".
bool Known(std::string_view name, std::span<const std::string_view> list) {
  for (std::string_view k : list)
    if (AsciiIEquals(name, k)) return true;
  return false;
}

// A port option's value: 1..65535, nothing else.
bool CheckPortValue(const TCmdLineRQ& cmd, const char* name, std::string& error) {
  std::string text;
  // The option is present yet yields no value, e.g. a bare "-port"; that is an error rather than a
  // fall back to the default port.
  if (cmd.IsThereSwitch(name) && !cmd.GetCmdValueEx(name, text)) {
    error = std::string("-") + name + " needs a value: -" + name + "=N (1..65535)";
    return false;
  }
  // An option not given at all passes; the port already in the settings stays in force.
  if (!cmd.GetCmdValueEx(name, text)) return true;
  const std::string t = std::string(TrimControl(text));
  int64_t v = 0;
  // Parsing into int64_t keeps large values such as 70000 intact, so the range test sees them; the
  // end-pointer test rejects trailing text like "80x", and from_chars takes no sign, so "+80"
  // fails too.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v < 1 || v > 65535) {
    // The message repeats the untrimmed text as it was typed.
    error = std::string("-") + name + "=" + text + ": not a port (1..65535)";
    return false;
  }
  return true;
}

}  // namespace

std::optional<TTDServerMode> ServerModeFromCmdText(std::string_view text) {
  // The text is trimmed and lowered first, so " HTTPS " selects tdsmHTTP.
  const std::string m = AsciiLower(std::string(TrimControl(text)));
  if (m == "udp") return tdsmUDP;
  if (m == "tcp") return tdsmTCP;
  if (m == "http" || m == "https") return tdsmHTTP;  // the HTTP mode is HTTPS
  return std::nullopt;
}

bool CheckDisplayCmdOptions(const TCmdLineRQ& cmd, std::string& error) {
  // A typo such as --fullscren would otherwise start a second display silently.
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == kWebEngineArgs) break;
    // Only double-dash options are vetted: single-dash ones and a bare "--" (under three
    // characters) are passed over.
    if (p.size() < 3 || !p.starts_with("--")) continue;
    std::string_view name = std::string_view(p).substr(2);
    // The name stops at the first '=' or ':', so "--port=9110" and "--port:9110" both check
    // "port".
    name = name.substr(0, name.find_first_of("=:"));
    // Qt's own options are let through so the toolkit can still take them.
    if (!Known(name, kOwnOptions) && !Known(name, kToolkitOptions)) {
      error = "unknown option " + p + " (see --help)";
      return false;
    }
  }
  std::string mode;
  // A mode present without a value is refused here, because the value test below would skip it as
  // not given.
  if (cmd.IsThereSwitch("mode") && !cmd.GetCmdValueEx("mode", mode)) {
    error = "-mode needs a value: -mode=udp, -mode=tcp or -mode=http";
    return false;
  }
  // A given value must name a mode; nullopt means none of udp, tcp, http or https was typed.
  if (cmd.GetCmdValueEx("mode", mode) && !ServerModeFromCmdText(mode)) {
    error = "-mode=" + mode + ": expected udp, tcp or http (https is the same as http)";
    return false;
  }
  // Short-circuit order: a bad -port is reported and -discport is then not looked at, so only one
  // error comes back.
  if (!CheckPortValue(cmd, "port", error) || !CheckPortValue(cmd, "discport", error)) return false;
  std::string code;
  // An empty -code= passes, matching an empty TD_DataSecurityCode; any other text must have the
  // 123-456 form.
  if (cmd.GetCmdValueEx("code", code) && !code.empty() && !IsAccessCodeForm(code)) {
    // The typed text may be a mistyped real code: not repeated here.
    error = "-code: an access code has the form 123-456 (digits, the first of each group 1-9)";
    return false;
  }
  std::string screen;
  if (cmd.IsThereSwitch("screen")) {
    error = "-screen needs a value: -screen=NAME or -screen=N (see --list-screens)";
    return false;
  }
  if (cmd.GetCmdValueEx("screen", screen)) {
    std::string why;
    // An empty value needs its own check because ParseScreenWanted accepts empty text as no
    // choice.
    if (std::string(TrimControl(screen)).empty()) {
      error = "-screen= needs a screen name or number (see --list-screens)";
      return false;
    }
    // ParseScreenWanted's reason, e.g. a number outside 1..99, goes into the message.
    if (!ParseScreenWanted(screen, &why)) {
      error = "-screen=" + screen + ": " + why + " (see --list-screens)";
      return false;
    }
  }
  return true;
}

// Each optional is set only when its option was given, so applying the result leaves every other
// setting as loaded.
TDisplayCmdOverrides ReadDisplayCmdOptions(const TCmdLineRQ& cmd) {
  TDisplayCmdOverrides o;
  std::string mode;
  if (cmd.GetCmdValueEx("mode", mode))
    o.ServerMode = ServerModeFromCmdText(mode).value_or(tdsmUnknown);
  if (cmd.IsThereValue("port"))
    o.ServerPort = static_cast<uint16_t>(cmd.GetCmdValueI("port", kDefaultServerPort));
  std::string code;
  // An empty -code= is kept as an empty override, which clears the access code for this run.
  if (cmd.GetCmdValueEx("code", code)) o.DataSecurityCode = code;
  if (cmd.IsThereValue("discport"))
    o.DiscoveryPort = static_cast<uint16_t>(cmd.GetCmdValueI("discport", kDiscoveryPort));
  std::string screen;
  if (cmd.GetCmdValueEx("screen", screen)) o.Screen = screen;
  // A plain flag, true only when the switch is present.
  o.FullScreen = cmd.IsThereSwitch("fullscreen");
  return o;
}

void ApplyDisplayCmdOverrides(const TDisplayCmdOverrides& o, TDisplaySettings& settings) {
  // Only the four server values are copied; Screen and FullScreen in the overrides are not touched
  // here.
  if (o.ServerMode) settings.TD_ServerMode = *o.ServerMode;
  if (o.ServerPort) settings.TD_ServerPort = *o.ServerPort;
  if (o.DataSecurityCode) settings.TD_DataSecurityCode = *o.DataSecurityCode;
  if (o.DiscoveryPort) settings.DiscoveryPort = *o.DiscoveryPort;
}

void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings) {
  // Reads and applies in one go, with no validation in between.
  ApplyDisplayCmdOverrides(ReadDisplayCmdOptions(cmd), settings);
}

TDisplaySettings SettingsForFile(const TDisplaySettings& current,
                                 const TDisplaySettings& fileSettings,
                                 const TDisplayCmdOverrides& overrides) {
  // Starting from the running values means every key without an override is written as it now
  // stands.
  TDisplaySettings out = current;
  const TDisplayCmdOverrides& o = overrides;
  // A key goes back to the file's value only while the running value still equals the override.
  // Example: file port 9110, -port=9200; if the port is still 9200 at close, the file keeps 9110,
  // but if the settings page changed it to 9300, then 9300 is written. Setting it back to 9200 by
  // hand looks the same and also keeps 9110.
  if (o.ServerMode && current.TD_ServerMode == *o.ServerMode)
    out.TD_ServerMode = fileSettings.TD_ServerMode;
  if (o.ServerPort && current.TD_ServerPort == *o.ServerPort)
    out.TD_ServerPort = fileSettings.TD_ServerPort;
  if (o.DataSecurityCode && current.TD_DataSecurityCode == *o.DataSecurityCode)
    out.TD_DataSecurityCode = fileSettings.TD_DataSecurityCode;
  return out;
}
