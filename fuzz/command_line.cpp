// The display's command line: the parts (NUL-separated, as in /proc/self/cmdline) and the
// same bytes as one command-line string, through the switch parser, the start-up check of
// the options, the actions and the overrides they make to the settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/display_cmd_options.h"
#include "app/settings/display_settings.h"
#include "fuzz_support.h"
#include "infra/cmd_line.h"

namespace {
void Exercise(const TCmdLineRQ& cmd) {
  std::string error;
  (void)CheckDisplayCmdOptions(cmd, error);
  (void)DisplayActionFor(cmd);
  (void)DisplayHelpRequested(cmd);
  TDisplaySettings settings;
  ApplyDisplayCmdOptions(cmd, settings);
  (void)cmd.GetCommandLineParamsOnly();
  for (const TCmdPar& p : cmd.Options()) {
    (void)cmd.GetCmdValueI(p.CmdName, -1);
    (void)cmd.IsThereSwitch(p.CmdName);
  }
  (void)cmd.GetCmdValue("formpos", "");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  std::vector<std::string> parts{"TavroDisplay"};
  for (std::string& p : fuzz::Split(text, '\0')) parts.push_back(std::move(p));
  Exercise(TCmdLineRQ(std::move(parts)));
  Exercise(TCmdLineRQ::FromString(text));
  return 0;
}
