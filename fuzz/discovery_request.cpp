// Discovery datagrams as the responder's UDP port receives them; a reply, when one is
// given, must be one JSON object naming the responder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "net/network_loop.h"
#include "net/udp/discovery_server.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reply carries the host name: a fixed one keeps runs repeatable.
  ::setenv("COMPUTERNAME", "POS-FUZZ", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TNetworkLoop loop(1);
  static TDiscoveryServer server(loop);  // never started: no socket
  server.DiscoveryId = (data[0] & 1) ? "tavrodisplay" : "pokladna\xc4\x8d\n1";
  server.ServerModeReturned = static_cast<TServerListenMode>((data[0] >> 1) & 3);
  server.ServerPortReturned = (data[0] & 8) ? 9110 : 0;
  const std::string reply = server.ProcessRequest(fuzz::AsText(data + 1, size - 1));
  if (reply.empty()) return 0;
  const auto json = nlohmann::json::parse(reply, nullptr, false);
  if (json.is_discarded() || !json.is_object() || json.value("net_disc", "") != server.DiscoveryId)
    std::abort();
  return 0;
}
