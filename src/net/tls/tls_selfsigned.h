#pragma once
// Key and certificate generation with OpenSSL, for trying HTTPS mode on a fresh machine
// (tavro-secfile selfsigned) and for tests.
#include <cstdint>
#include <string>

enum class TTlsKeyType { tktRsa2048, tktEcP256 };
using enum TTlsKeyType;

struct TTlsKeyPair {
  std::string CertPem;
  std::string KeyPem;  // PKCS#8, unencrypted
};

struct TTlsCertRequest {
  std::string CommonName = "TavroDisplay";
  int64_t NotBeforeOffsetSec = -300;  // relative to now
  int64_t NotAfterOffsetSec = 365 * 86400LL;
  TTlsKeyType KeyType = tktRsa2048;
  bool IsCA = false;
  // Empty: self-signed. Otherwise signed by this issuer.
  std::string IssuerCertPem;
  std::string IssuerKeyPem;
};

// Raises ETlsError when OpenSSL fails.
TTlsKeyPair MakeTlsCertificate(const TTlsCertRequest& request);
// The same key in the traditional ("BEGIN RSA PRIVATE KEY") form; RSA keys only.
std::string ToTraditionalKeyPem(const std::string& pkcs8Pem);
