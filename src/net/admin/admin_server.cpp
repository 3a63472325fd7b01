/*
 * Configures one TSCServerHTTP for HTTPS with keep-alive under the /admin prefix and forwards each
 * request to its TAdminRouter. Start applies a TConfig only after confirming that an admin
 * password hash is stored.
 */
#include "net/admin/admin_server.h"

#include "infra/secure/admin_password.h"

TAdminServer::TAdminServer(TNetworkLoop& loop, TAdminRouter::TOptions options,
                           std::shared_ptr<THttpAuthThrottle> throttle)
    : fOptions(options), fRouter(std::move(options), std::move(throttle)), fServer(loop) {
  fServer.SetHttpEndPoint("/admin");
  fServer.SetEndpointMode(emPrefix);
  // Every method reaches the router, which answers 405 after the session check.
  fServer.SCAllowedCommands =
      THTTPCommandTypes{hcHEAD, hcGET, hcPOST, hcDELETE, hcPUT, hcTRACE, hcOPTION, hcPATCH};
  fServer.SCServerHTTPOpts = TSCServerHTTPOpts{scshoUseSSL, scshoKeepAlive};
  fServer.SetSCMaxConnections(kMaxConnections);
  fServer.OnRequest = [this](THttpRequest request, THttpAnswerFn answer) {
    fRouter.Handle(std::move(request), std::move(answer));
  };
}

TAdminServer::~TAdminServer() {
  Stop();
}

bool TAdminServer::Start(const TConfig& config, std::string& error) {
  // Stopping first lets Start be called again with a new configuration.
  Stop();
  if (!IsAdminPasswordHash(fOptions.PasswordHash ? fOptions.PasswordHash() : std::string())) {
    error = "no admin password is set (TavroDisplay --set-admin-password FILE)";
    return false;
  }
  fServer.SetSCServerListenPort(config.Port);
  fServer.SCListenAddress = config.ListenAddress;
  fServer.SCSecurityXmlFile = config.SecurityFile;
  // Without a security file, one PEM file supplies both the certificate and the key; with a
  // security file, both stay empty.
  fServer.SCSSL().CertFile = config.SecurityFile.empty() ? config.PemFile : "";
  fServer.SCSSL().KeyFile = config.SecurityFile.empty() ? config.PemFile : "";
  fServer.SCTlsCiphers = config.Ciphers;
  return fServer.SetSCServerActiveEx(true, false, error);
}

void TAdminServer::Stop() {
  fServer.TrySetSCServerActive(false);
}
