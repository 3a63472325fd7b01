// HTTPS requests to a display's admin endpoint, with the certificate pinned on first use.
#include "send_admin_client.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "infra/secure/cert_fingerprint.h"
#include "send_net_run.h"
#include "send_options.h"
#include "send_tls.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace fs = std::filesystem;
using asio::ip::tcp;

std::string DefaultKnownDisplaysFile() {
  // An empty XDG_CONFIG_HOME counts as unset. When HOME is missing too, the file goes under
  // "./.config" in the working directory.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.config";
  return base + "/tavro-send/known-displays";
}

TAdminClient::TAdminClient(TAdminTarget target) : fTarget(std::move(target)) {
  // The default is filled here so that CheckPin and its messages always have a concrete path.
  if (fTarget.knownDisplaysFile.empty()) fTarget.knownDisplaysFile = DefaultKnownDisplaysFile();
}

void TAdminClient::CheckPin(const std::string& fingerprint) {
  // Each line reads "<key> <fingerprint>", with the key taken from HostPortText. The first line
  // for this key decides the result. A missing or unreadable file reads as no lines, so the
  // display gets pinned.
  const std::string key = HostPortText(fTarget.host, fTarget.port);
  std::ifstream in(fTarget.knownDisplaysFile);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string host, pin;
    if (!(fields >> host >> pin) || host != key) continue;
    if (pin == fingerprint) return;
    throw ESendTls("HTTPS " + key + ": the display's certificate changed.\n  pinned:    " + pin +
                   "\n  presented: " + fingerprint +
                   "\nIf the display got a new certificate on purpose, remove its line from " +
                   fTarget.knownDisplaysFile + "; otherwise someone may be in between.");
  }
  std::error_code ec;
  const fs::path file(fTarget.knownDisplaysFile);
  // Errors creating the folder are ignored here; a folder that still cannot be written shows up as
  // the stream failure below.
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::app);
  out << key << ' ' << fingerprint << '\n';
  if (!out) throw ESendNetwork("cannot write " + fTarget.knownDisplaysFile);
  // Set only when a new pin is written, so Note stays empty for a display that is already known.
  fNote = "pinned " + key + " SHA256 " + fingerprint + " in " + fTarget.knownDisplaysFile;
}

TAdminResponse TAdminClient::Request(const std::string& method, const std::string& target,
                                     const std::string& body, const std::string& token) {
  const std::string where = "HTTPS " + HostPortText(fTarget.host, fTarget.port);
  // Pinning checks the certificate itself once the handshake is done.
  const bool pinning = !fTarget.insecure && fTarget.caCertFile.empty();
  // There are three modes. Insecure checks nothing. A CA file makes OpenSSL verify the peer.
  // Otherwise the chain is not verified, and the fingerprint pin is checked after the handshake.
  const bool verifyPeer = !fTarget.insecure && !pinning;
  ssl::context ctx = MakeTlsClientContext(verifyPeer, fTarget.caCertFile);
  TAdminResponse response;
  // stage names the step in progress and is updated before each await; it is passed to
  // RunNetWithTimeout together with where.
  std::string stage = "TLS set-up";
  RunNetWithTimeout(
      [&](asio::io_context& io) -> asio::awaitable<void> {
        beast::ssl_stream<beast::tcp_stream> stream(io, ctx);
        SetTlsPeerName(stream.native_handle(), fTarget.host, verifyPeer, where);
        stage = ResolveStage(fTarget.host);
        tcp::resolver resolver(io);
        auto results = co_await resolver.async_resolve(fTarget.host, std::to_string(fTarget.port),
                                                       asio::use_awaitable);
        stage = "connect";
        beast::get_lowest_layer(stream).expires_after(fTarget.timeout);
        co_await beast::get_lowest_layer(stream).async_connect(results, asio::use_awaitable);
        stage = "TLS handshake";
        // as_tuple turns a handshake error into a value, so it can be reported with
        // TlsHandshakeFailure's reason instead of a bare system error.
        auto [hsError] = co_await stream.async_handshake(ssl::stream_base::client,
                                                         asio::as_tuple(asio::use_awaitable));
        if (hsError)
          throw ESendTls(where + ": TLS handshake failed: " +
                         TlsHandshakeFailure(stream.native_handle(), hsError));
        if (pinning) {
          // SSL_get1_peer_certificate adds a reference, so the fingerprint is taken before
          // X509_free releases it.
          X509* cert = SSL_get1_peer_certificate(stream.native_handle());
          const std::string fp = CertificateSha256Fingerprint(cert);
          X509_free(cert);
          if (fp.empty()) throw ESendTls(where + ": the display presented no certificate");
          CheckPin(fp);  // before anything (the password) is sent
        }
        stage = "HTTP request";
        // 11 is HTTP/1.1; prepare_payload then sets Content-Length from the body.
        http::request<http::string_body> req{http::string_to_verb(method), target, 11};
        req.set(http::field::host, HostPortText(fTarget.host, fTarget.port));
        req.set(http::field::user_agent, "tavro-send");
        if (!body.empty()) req.set(http::field::content_type, "application/json");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        req.body() = body;
        req.prepare_payload();
        co_await http::async_write(stream, req, asio::use_awaitable);
        stage = "HTTP answer";
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64u << 20);  // a screenshot of a large screen
        co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
        response.status = static_cast<int>(parser.get().result_int());
        response.body = std::move(parser.get().body());
        response.contentType = std::string(parser.get()[http::field::content_type]);
        // The shutdown gets its own one-second deadline, and its result is dropped because the
        // answer is already in hand.
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
        co_await stream.async_shutdown(asio::as_tuple(asio::use_awaitable));
      },
      fTarget.timeout + std::chrono::seconds(2), where, stage);
  return response;
}

std::string TAdminClient::LogIn(const std::string& password) {
  const TAdminResponse r =
      Request("POST", "/admin/login", nlohmann::json{{"password", password}}.dump());
  // Parsing without exceptions yields a non-object on bad JSON, so a non-JSON reply falls through
  // to the status text, e.g. "log-in refused: status 502".
  nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
  if (r.status == 200 && body.is_object() && body.contains("token") && body["token"].is_string())
    return body["token"].get<std::string>();
  std::string reason = body.is_object() && body.contains("error") && body["error"].is_string()
                           ? body["error"].get<std::string>()
                           : "status " + std::to_string(r.status);
  throw ESendNetwork("HTTPS " + HostPortText(fTarget.host, fTarget.port) +
                     ": log-in refused: " + reason);
}
