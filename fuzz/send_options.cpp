// tavro-send's command line (NUL-separated arguments): every mistake must come back as a
// usage error, never as a crash; the texts of "text --raw" go through the escape decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "send_escapes.h"
#include "send_net.h"
#include "send_options.h"

// Parsing never sends: the pole command's senders are linked as stubs that stop the run.
void SendUdpPayload(const std::string&, uint16_t, std::string_view, TSendTimeout) {
  std::abort();
}
void SendTcpPayload(const std::string&, uint16_t, std::string_view, TSendTimeout) {
  std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("TAVRO_CODE");  // the access code must come from the input alone
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::Split(fuzz::AsText(data, size), '\0');
  // A file option reads what it names: point it at a file of ours, never at a device that
  // would block or never end.
  const std::string codeFile = fuzz::TempDir() + "/code.txt";
  if (static bool written = false; !written) {
    std::ofstream(codeFile) << "123-456\n";
    written = true;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].find("file") == std::string::npos) continue;
    if (size_t eq = args[i].find('='); eq != std::string::npos)
      args[i] = args[i].substr(0, eq + 1) + codeFile;
    if (i + 1 < args.size()) args[i + 1] = codeFile;
  }
  try {
    const TSendOptions o = ParseSendArgs(args);
    (void)SendUsage(o.helpFor);
    (void)BuildTextPayload(o.texts, o.raw);
  } catch (const ESendUsage&) {
    // A bad command line is told to the user (exit code 2).
  }
  return 0;
}
