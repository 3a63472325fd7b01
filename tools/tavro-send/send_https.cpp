// HTTPS POST to the display's endpoint (Boost.Beast over Asio SSL).
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "send_net.h"
#include "send_net_run.h"
#include "send_options.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using asio::ip::tcp;

namespace {

ssl::context MakeClientContext(const THttpsRequest& r) {
  ssl::context ctx(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  if (r.insecure) {
    ctx.set_verify_mode(ssl::verify_none);
    return ctx;
  }
  ctx.set_verify_mode(ssl::verify_peer);
  boost::system::error_code ec;
  if (!r.caCertFile.empty()) {
    ctx.load_verify_file(r.caCertFile, ec);
    // A CA file that cannot be read is bad input, like a malformed option.
    if (ec) throw ESendUsage("cannot use CA file \"" + r.caCertFile + "\": " + ec.message());
  } else {
    ctx.set_default_verify_paths(ec);
    if (ec) throw ESendTls("cannot load the system CA store: " + ec.message());
  }
  return ctx;
}

// A readable reason for a failed handshake: the certificate check's own text when it failed.
std::string HandshakeFailure(SSL* ssl, const boost::system::error_code& ec) {
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK)
    return std::string("certificate not accepted: ") + X509_verify_cert_error_string(verify);
  return ec.message();
}

}  // namespace

THttpsAnswer PostHttps(const THttpsRequest& r) {
  std::string where = "HTTPS " + HostPortText(r.host, r.port);
  std::string checkedName = r.serverName.empty() ? r.host : r.serverName;
  ssl::context ctx = MakeClientContext(r);
  THttpsAnswer answer;
  std::string stage = "TLS set-up";
  RunNetWithTimeout(
      [&](asio::io_context& io) -> asio::awaitable<void> {
        beast::ssl_stream<beast::tcp_stream> stream(io, ctx);
        if (!IsIpAddress(checkedName) &&
            !SSL_set_tlsext_host_name(stream.native_handle(), checkedName.c_str()))
          throw ESendTls(where + ": cannot set the server name " + checkedName);
        // OpenSSL's own name check, so that a mismatch is reported as such.
        if (!r.insecure) {
          X509_VERIFY_PARAM* param = SSL_get0_param(stream.native_handle());
          int ok = IsIpAddress(checkedName)
                       ? X509_VERIFY_PARAM_set1_ip_asc(param, checkedName.c_str())
                       : SSL_set1_host(stream.native_handle(), checkedName.c_str());
          if (ok != 1) throw ESendTls(where + ": cannot check the name " + checkedName);
        }

        stage = ResolveStage(r.host);
        tcp::resolver resolver(io);
        auto results =
            co_await resolver.async_resolve(r.host, std::to_string(r.port), asio::use_awaitable);
        stage = "connect";
        beast::get_lowest_layer(stream).expires_after(r.timeout);
        co_await beast::get_lowest_layer(stream).async_connect(results, asio::use_awaitable);

        stage = "TLS handshake";
        auto [hsError] = co_await stream.async_handshake(ssl::stream_base::client,
                                                         asio::as_tuple(asio::use_awaitable));
        if (hsError)
          throw ESendTls(where + ": TLS handshake failed: " +
                         HandshakeFailure(stream.native_handle(), hsError));

        stage = "HTTP request";
        http::request<http::string_body> req{http::verb::post, r.target, 11};
        req.set(http::field::host, HostPortText(checkedName, r.port));
        req.set(http::field::user_agent, "tavro-send");
        req.set(http::field::content_type, r.contentType);
        if (!r.bearerToken.empty()) req.set(http::field::authorization, "Bearer " + r.bearerToken);
        req.body() = r.body;
        req.prepare_payload();
        co_await http::async_write(stream, req, asio::use_awaitable);

        stage = "HTTP answer";
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        co_await http::async_read(stream, buffer, res, asio::use_awaitable);
        answer.status = static_cast<int>(res.result_int());
        answer.reason = std::string(res.reason());

        // Polite close; a display that drops the connection instead is no error here.
        stage = "TLS close";
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
        co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
      },
      r.timeout + std::chrono::seconds(2), where, stage);
  return answer;
}
