#include "app/display_cmd_options.h"

#include "infra/cmd_line.h"
#include "infra/code_page.h"

std::string DisplayUsageText(const std::string& programName) {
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
         "  --help                    show this text and exit\n"
         "\n"
         "Options may start with - or /, values follow = or :. Settings live in\n"
         "Settings/TavroDisplay.ini and the log in Log/ beside the program. -mode, -port and\n"
         "-code override the settings file for this run only: closing the program writes\n"
         "back the file's own values for them (a value changed on the settings page is\n"
         "written as changed).\n";
}

bool DisplayHelpRequested(const TCmdLineRQ& cmd) {
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == "--help" || p == "-help" || p == "-h" || p == "/?" || p == "-?") return true;
  }
  return false;
}

TDisplayCmdOverrides ReadDisplayCmdOptions(const TCmdLineRQ& cmd) {
  TDisplayCmdOverrides o;
  std::string mode;
  if (cmd.GetCmdValueEx("mode", mode)) {
    std::string m = AsciiLower(mode);
    o.ServerMode = m == "udp"    ? tdsmUDP
                   : m == "tcp"  ? tdsmTCP
                   : m == "http" ? tdsmHTTP
                                 : tdsmUnknown;
  }
  if (cmd.IsThereValue("port"))
    o.ServerPort = static_cast<uint16_t>(cmd.GetCmdValueI("port", kDefaultServerPort));
  std::string code;
  if (cmd.GetCmdValueEx("code", code)) o.DataSecurityCode = code;
  if (cmd.IsThereValue("discport"))
    o.DiscoveryPort = static_cast<uint16_t>(cmd.GetCmdValueI("discport", 37902));
  return o;
}

void ApplyDisplayCmdOverrides(const TDisplayCmdOverrides& o, TDisplaySettings& settings) {
  if (o.ServerMode) settings.TD_ServerMode = *o.ServerMode;
  if (o.ServerPort) settings.TD_ServerPort = *o.ServerPort;
  if (o.DataSecurityCode) settings.TD_DataSecurityCode = *o.DataSecurityCode;
  if (o.DiscoveryPort) settings.DiscoveryPort = *o.DiscoveryPort;
}

void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings) {
  ApplyDisplayCmdOverrides(ReadDisplayCmdOptions(cmd), settings);
}
