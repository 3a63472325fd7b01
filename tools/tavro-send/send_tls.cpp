/*
 * Sets up the client side of TLS for tavro-send's HTTPS connections. MakeTlsClientContext builds
 * the shared context, SetTlsPeerName prepares each SSL object before its handshake, and
 * TlsHandshakeFailure explains a handshake that failed.
 */
#include "send_tls.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "send_net.h"
#include "send_net_run.h"
#include "send_options.h"

namespace ssl = boost::asio::ssl;

ssl::context MakeTlsClientContext(bool verifyPeer, const std::string& caCertFile) {
  ssl::context ctx(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  if (!verifyPeer) {
    ctx.set_verify_mode(ssl::verify_none);
    return ctx;
  }
  ctx.set_verify_mode(ssl::verify_peer);
  boost::system::error_code ec;
  // Through RunSend's handlers, a bad --cacert file exits 2, while a system store that cannot be
  // loaded exits 1.
  if (!caCertFile.empty()) {
    ctx.load_verify_file(caCertFile, ec);
    // A CA file that cannot be read is bad input, like a malformed option.
    if (ec) throw ESendUsage("cannot use CA file \"" + caCertFile + "\": " + ec.message());
  } else {
    ctx.set_default_verify_paths(ec);
    if (ec) throw ESendTls("cannot load the system CA store: " + ec.message());
  }
  return ctx;
}

void SetTlsPeerName(SSL* ssl, const std::string& name, bool checkName, const std::string& where) {
  // SNI carries host names only, so an address is not sent as one; with checkName it is still
  // matched against the certificate's IP entries.
  const bool address = IsIpAddress(name);
  if (!address && !SSL_set_tlsext_host_name(ssl, name.c_str()))
    throw ESendTls(where + ": cannot set the server name " + name);
  if (!checkName) return;
  const int ok = address ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str())
                         : SSL_set1_host(ssl, name.c_str());
  if (ok != 1) throw ESendTls(where + ": cannot check the name " + name);
}

std::string TlsHandshakeFailure(SSL* ssl, const boost::system::error_code& ec) {
  const long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK)
    return std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify);
  return ec.message();
}
