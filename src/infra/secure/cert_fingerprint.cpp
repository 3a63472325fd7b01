/*
 * Formats a certificate's SHA-256 digest as upper-case hex byte pairs joined by colons.
 */
#include "infra/secure/cert_fingerprint.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

std::string CertificateSha256Fingerprint(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!cert || X509_digest(cert, EVP_sha256(), md, &len) != 1) return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // A colon goes before every byte but the first, so 32 bytes give 32*2 + 31 = 95 characters.
    if (i) out.push_back(':');
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 15]);
  }
  return out;
}
