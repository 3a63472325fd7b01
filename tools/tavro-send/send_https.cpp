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
#include "send_tls.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using asio::ip::tcp;

// Runs resolve, connect, TLS handshake, one POST, reading the answer and the close inside one
// coroutine. Only the status code and reason are returned; the response body is read but not kept.
THttpsAnswer PostHttps(const THttpsRequest& r) {
  std::string where = "HTTPS " + HostPortText(r.host, r.port);
  // One name is used for the certificate check, for SNI and for the Host header, so --server-name
  // lets a display reached by IP address be checked against its certificate name.
  std::string checkedName = r.serverName.empty() ? r.host : r.serverName;
  ssl::context ctx = MakeTlsClientContext(!r.insecure, r.caCertFile);
  THttpsAnswer answer;
  std::string stage = "TLS set-up";
  // The lambda writes into stage by reference, and RunNetWithTimeout holds a reference to it, so a
  // timeout or failure message names the step that was running.
  RunNetWithTimeout(
      [&](asio::io_context& io) -> asio::awaitable<void> {
        beast::ssl_stream<beast::tcp_stream> stream(io, ctx);
        SetTlsPeerName(stream.native_handle(), checkedName, !r.insecure, where);

        stage = ResolveStage(r.host);
        tcp::resolver resolver(io);
        auto results =
            co_await resolver.async_resolve(r.host, std::to_string(r.port), asio::use_awaitable);
        stage = "connect";
        // On a Beast tcp_stream this deadline also covers the handshake, write and read that
        // follow, until it is replaced before the close.
        beast::get_lowest_layer(stream).expires_after(r.timeout);
        co_await beast::get_lowest_layer(stream).async_connect(results, asio::use_awaitable);

        stage = "TLS handshake";
        // as_tuple turns a failed handshake into a return value instead of an exception, so
        // ESendTls can carry the OpenSSL details; as an ERQBase it is passed on unchanged.
        auto [hsError] = co_await stream.async_handshake(ssl::stream_base::client,
                                                         asio::as_tuple(asio::use_awaitable));
        if (hsError)
          throw ESendTls(where + ": TLS handshake failed: " +
                         TlsHandshakeFailure(stream.native_handle(), hsError));

        stage = "HTTP request";
        http::request<http::string_body> req{http::verb::post, r.target, 11};
        req.set(http::field::host, HostPortText(checkedName, r.port));
        req.set(http::field::user_agent, "tavro-send");
        req.set(http::field::content_type, r.contentType);
        if (!r.bearerToken.empty()) req.set(http::field::authorization, "Bearer " + r.bearerToken);
        req.body() = r.body;
        // prepare_payload sets Content-Length from the body, which HTTP/1.1 (version 11) requires
        // for a POST body.
        req.prepare_payload();
        co_await http::async_write(stream, req, asio::use_awaitable);

        stage = "HTTP answer";
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        co_await http::async_read(stream, buffer, res, asio::use_awaitable);
        // The answer is stored before the close, so the status and reason are kept even when the
        // shutdown that follows fails.
        answer.status = static_cast<int>(res.result_int());
        answer.reason = std::string(res.reason());

        // Polite close; a display that drops the connection instead is no error here.
        stage = "TLS close";
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
        // The shutdown error is taken into a tuple and ignored, and the one-second deadline keeps
        // a silent peer from holding up the return.
        co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
      },
      r.timeout + std::chrono::seconds(2), where, stage);
  return answer;
}
