#pragma once
// The remote administration's HTTPS endpoint: its own listener, port and connection slots
// on the display's network loop (admin use never takes a cash register's slot), the requests
// under /admin/ answered by a TAdminRouter. It starts only with an admin password set.
#include <memory>
#include <string>

#include "net/admin/admin_router.h"
#include "net/http/http_server.h"

class TNetworkLoop;

class TAdminServer {
 public:
  // Slots for a few browsers and scripts at once.
  static constexpr int32_t kMaxConnections = 8;

  struct TConfig {
    uint16_t Port = 0;
    std::string ListenAddress;  // empty: every address
    // The display's security file when it has one; otherwise a PEM file with certificate and
    // key (the admin certificate).
    std::string SecurityFile;
    std::string PemFile;
    TServerSSLCiphers Ciphers = sscDefault;
  };

  TAdminServer(TNetworkLoop& loop, TAdminRouter::TOptions options,
               std::shared_ptr<THttpAuthThrottle> throttle = nullptr);
  ~TAdminServer();
  TAdminServer(const TAdminServer&) = delete;
  TAdminServer& operator=(const TAdminServer&) = delete;

  // Register the calls before Start.
  TAdminRouter& Router() { return fRouter; }
  // Starts listening; false with the reason (no admin password, no certificate, port taken).
  bool Start(const TConfig& config, std::string& error);
  void Stop();
  bool Active() const { return fServer.SCServerActive(); }
  uint16_t BoundPort() const { return fServer.BoundPort(); }

 private:
  TAdminRouter::TOptions fOptions;
  TAdminRouter fRouter;
  TSCServerHTTP fServer;
};
