#pragma once
// The remote administration's own TLS certificate, for displays without a security file: a
// self-signed one made on first start and kept in the settings folder (never as the security
// file, whose presence decides whether HTTPS mode can start). Clients pin its fingerprint.
#include <string>
#include <string_view>

struct TAdminCertificate {
  std::string CertPem;
  std::string KeyPem;
  std::string Fingerprint;  // SHA-256 of the DER certificate, "AB:CD:…"
  bool Created = false;     // made by this call
};

// The certificate and key in `file` (both PEM blocks in one file); when the file does not
// exist, a new self-signed certificate (EC P-256, 10 years, `commonName` and localhost in its
// names) written there with mode 0600. Raises ETlsError with the reason when the file exists
// but holds no certificate, no key, or a key that does not belong to the certificate: it is
// left as it is (a client pinned it), never replaced silently.
TAdminCertificate LoadOrCreateAdminCertificate(const std::string& file,
                                               const std::string& commonName);
// SHA-256 fingerprint of the first certificate of a PEM text, "AB:CD:…" (95 characters); ""
// when there is none.
std::string CertificateFingerprint(std::string_view certPem);
