#pragma once
// The read-only "Připojení" rows of the settings page: what an installer types into the cash
// register (host name, addresses, mode and port, and in HTTPS mode the certificate's
// SHA-256 fingerprint and expiry).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/display_settings.h"

#include "infra/text/translation.h"

inline constexpr const char* kConnectionGroupCaption =
    TAV_TRANSLATE_NOOP("TConnectionInfo", "Připojení");

// What a row shows, whatever the language of its caption.
enum TConnectionRowId : int {
  crNone = 0,
  crHostName,
  crAddresses,
  crServer,
  crFingerprint,
  crCertificateExpiry
};

// Caption and value in the display's language.
struct TConnectionRow {
  std::string Caption;
  std::string Value;
  TConnectionRowId Id = crNone;
  bool operator==(const TConnectionRow& o) const {
    return Caption == o.Caption && Value == o.Value;
  }
};

struct TConnectionState {
  std::string HostName;
  std::vector<std::string> Addresses;       // non-loopback IPv4 and IPv6
  TTDServerMode RunningMode = tdsmUnknown;  // tdsmUnknown: no server runs
  uint16_t RunningPort = 0;
  std::string NotRunningReason;  // the last start's message, or empty (not started yet)
  std::string SecurityFile;      // read for the certificate in HTTPS mode
  std::time_t Now = 0;
};

// This computer's host name ("" when unknown).
std::string LocalHostName();
// Its non-loopback IPv4 and IPv6 addresses (IPv6 link-local left out), IPv4 first, without
// duplicates.
std::vector<std::string> LocalAddresses();

// Upper-case hexadecimal pairs joined by ":" of the SHA-256 digest of the first certificate
// of a PEM text (as `openssl x509 -fingerprint -sha256` prints it); empty when none reads.
std::string CertificateSha256Fingerprint(std::string_view pem);

// The rows in page order: host, addresses, server, and in HTTPS mode fingerprint and expiry
// (or why the certificate cannot be read).
std::vector<TConnectionRow> ConnectionRows(const TConnectionState& state);

// Why an HTTPS server could not start with this security file ("" when it could): the file
// missing or unreadable, no certificate, a key that does not match. In Czech, shown to the
// person choosing HTTPS on the settings page.
std::string HttpsSecurityFileProblem(const std::string& securityFile);
// The whole text shown for such a problem.
std::string HttpsUnusableText(const std::string& problem);
