#pragma once
// The client side of a display's admin endpoint: one HTTPS request per call, and the display's
// certificate pinned on first contact (most displays have a self-signed one): the SHA-256
// fingerprint is kept per HOST:PORT in the known-displays file, and a display that later shows
// another certificate is refused with both fingerprints, as ssh does with host keys.
#include <string>

#include "send_net.h"

struct TAdminTarget {
  std::string host;
  uint16_t port = 0;
  bool insecure = false;          // no check at all
  std::string caCertFile;         // verify against this CA instead of pinning
  std::string knownDisplaysFile;  // the pins; empty: DefaultKnownDisplaysFile()
  TSendTimeout timeout{10000};
};

struct TAdminResponse {
  int status = 0;
  std::string body;
  std::string contentType;
};

// $XDG_CONFIG_HOME/tavro-send/known-displays ($HOME/.config when XDG_CONFIG_HOME is unset).
std::string DefaultKnownDisplaysFile();

class TAdminClient {
 public:
  explicit TAdminClient(TAdminTarget target);
  // One request; `token` goes as "Authorization: Bearer". Raises ESendNetwork, ESendTls (a
  // changed certificate among them).
  TAdminResponse Request(const std::string& method, const std::string& target,
                         const std::string& body = "", const std::string& token = "");
  // POST /admin/login; the session token. Raises ESendNetwork with the display's reason when
  // the log-in is refused.
  std::string LogIn(const std::string& password);
  // What the pinning did, for the user (empty when nothing new): "pinned … SHA256 …".
  const std::string& Note() const { return fNote; }

 private:
  // Checks the presented fingerprint against the pins; pins it when the display is new.
  void CheckPin(const std::string& fingerprint);

  TAdminTarget fTarget;
  std::string fNote;
};
