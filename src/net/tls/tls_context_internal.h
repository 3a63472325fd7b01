#pragma once
// Pieces of the TLS set-up that tests and the security-file tool reach directly.
#include <openssl/ssl.h>

#include <string>

// Session id context of a context without CA certificates.
inline constexpr unsigned char kDefaultSessionIdContext[4] = {'T', 'D', 'S', 'C'};

// Loads the security file into a server context (certificate, chain, key, CA store, session
// id context). A missing or unreadable file loads nothing; a certificate or key that cannot
// be read or installed raises ETlsCertificateError / ETlsPrivateKeyError.
void LoadSecurityFileIntoContext(SSL_CTX* ctx, const std::string& path, bool requestClientCert);
