#pragma once
// TLS client pieces shared by tavro-send's HTTPS clients (documents and the admin endpoint).
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <string>

// TLS 1.2 or newer. verifyPeer false: no certificate check at all (--insecure, or a caller that
// pins the certificate itself); otherwise against caCertFile, or the system store when empty.
// A CA file that cannot be read raises ESendUsage, a missing system store ESendTls.
boost::asio::ssl::context MakeTlsClientContext(bool verifyPeer, const std::string& caCertFile);
// Sends `name` as SNI when it is a host name and, with checkName, has OpenSSL check it against
// the certificate (as an address or a host name), so that a mismatch is reported as such.
// Raises ESendTls naming `where`.
void SetTlsPeerName(SSL* ssl, const std::string& name, bool checkName, const std::string& where);
// A readable reason for a failed handshake: the certificate check's own text when it failed.
std::string TlsHandshakeFailure(SSL* ssl, const boost::system::error_code& ec);
