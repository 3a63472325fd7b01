#pragma once
// The SHA-256 fingerprint of a certificate as people compare it: "AB:CD:…" (95 characters),
// the text `openssl x509 -fingerprint -sha256` prints.
#include <openssl/types.h>

#include <string>

// "" for a null certificate or when hashing fails.
std::string CertificateSha256Fingerprint(X509* cert);
