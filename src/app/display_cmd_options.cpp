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
         "  -mode=udp|tcp|http        server mode (default udp)\n"
         "  -port=N                   display port (default 9110)\n"
         "  -code=123-456             access code documents must carry\n"
         "  -discport=N               discovery port (default 37902)\n"
         "  --help                    show this text and exit\n"
         "\n"
         "Options may start with - or /, values follow = or :. Settings live in Settings/ and\n"
         "the log in Log/ beside the program.\n";
}

bool DisplayHelpRequested(const TCmdLineRQ& cmd) {
  for (int i = 1; i < cmd.Count(); ++i) {
    const std::string& p = cmd.Parts()[i];
    if (p == "--help" || p == "-help" || p == "-h" || p == "/?" || p == "-?") return true;
  }
  return false;
}

void ApplyDisplayCmdOptions(const TCmdLineRQ& cmd, TDisplaySettings& settings) {
  std::string mode;
  if (cmd.GetCmdValueEx("mode", mode)) {
    std::string m = AsciiLower(mode);
    settings.TD_ServerMode = m == "udp"    ? tdsmUDP
                             : m == "tcp"  ? tdsmTCP
                             : m == "http" ? tdsmHTTP
                                           : tdsmUnknown;
  }
  if (cmd.IsThereValue("port"))
    settings.TD_ServerPort = static_cast<uint16_t>(cmd.GetCmdValueI("port", kDefaultServerPort));
  std::string code;
  if (cmd.GetCmdValueEx("code", code)) settings.TD_DataSecurityCode = code;
  if (cmd.IsThereValue("discport"))
    settings.DiscoveryPort =
        static_cast<uint16_t>(cmd.GetCmdValueI("discport", settings.DiscoveryPort));
}
