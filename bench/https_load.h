#pragma once
// Shared by the HTTPS benchmarks: the names they use, free loopback ports, a security file
// with a fresh self-signed certificate, a TLS client without certificate checks or session
// reuse, and the keep-alive load (connections posting back to back, bounded in time and count).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "infra/tavro_protocol.h"
#include "net/tls/security_file.h"
#include "net/tls/tls_selfsigned.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace benchhttps {

using Clock = std::chrono::steady_clock;
using TPost = http::request<http::string_body>;

inline uint16_t FreeTcpPort() {
  asio::io_context ioc;
  tcp::acceptor a(ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return a.local_endpoint().port();
}

// <dir>/<security file name> with a new certificate for "localhost"; returns its path.
inline std::string WriteSecurityFile(const fs::path& dir, TTlsKeyType keyType) {
  fs::create_directories(dir);
  TTlsCertRequest r;
  r.CommonName = "localhost";
  r.KeyType = keyType;
  const TTlsKeyPair pair = MakeTlsCertificate(r);
  std::string xml;
  TSecurityXML().SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
  const std::string file = (dir / kSecurityFileName).string();
  WriteOwnerOnlyFile(file, xml, "cannot write");
  return file;
}

// One TLS connection to a loopback port; full handshakes only (no session reuse).
struct TTlsClient {
  asio::io_context ioc;
  asio::ssl::context ctx{asio::ssl::context::tls_client};
  std::unique_ptr<beast::ssl_stream<tcp::socket>> stream;

  TTlsClient() {
    ctx.set_verify_mode(asio::ssl::verify_none);
    SSL_CTX_set_session_cache_mode(ctx.native_handle(), SSL_SESS_CACHE_OFF);
  }
  // `from`: the loopback address to connect from.
  void Connect(uint16_t port, const std::string& from = "") {
    stream = std::make_unique<beast::ssl_stream<tcp::socket>>(ioc, ctx);
    auto& sock = stream->next_layer();
    if (!from.empty()) {
      sock.open(tcp::v4());
      sock.bind({asio::ip::make_address(from), 0});
    }
    sock.connect({asio::ip::make_address("127.0.0.1"), port});
    sock.set_option(tcp::no_delay(true));
    stream->handshake(asio::ssl::stream_base::client);
  }
  void Close() {
    boost::system::error_code ec;
    stream->next_layer().close(ec);
  }
};

// A display POST to the display's endpoint with a bearer token.
inline TPost MakePost(const std::string& token, std::string body) {
  TPost req{http::verb::post, "/tavrodisplay/v2/", 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::authorization, "Bearer " + token);
  req.set(http::field::content_type, "application/xml; charset=utf-8");
  req.body() = std::move(body);
  req.prepare_payload();
  return req;
}

struct TLoadResult {
  long Requests = 0;
  long Errors = 0;  // answers other than 200, and connections that failed
  double Seconds = 0;
  std::vector<double> LatenciesUs;  // per request, all connections
  double PerSecond() const { return Seconds > 0 ? static_cast<double>(Requests) / Seconds : 0; }
};

// `connections` keep-alive connections post `req` back to back for `duration` (at most
// `maxPerConnection` requests each). `pump(done)` runs meanwhile on this thread (an event
// loop the server needs) until done() says every connection has finished.
inline TLoadResult KeepAliveLoad(uint16_t port, const TPost& req, int connections,
                                 Clock::duration duration, int maxPerConnection,
                                 const std::function<void(const std::function<bool()>&)>& pump) {
  std::vector<std::vector<double>> lat(static_cast<size_t>(connections));
  std::atomic<long> count{0}, errors{0};
  std::atomic<int> running{connections};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + duration;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      try {
        TTlsClient client;
        client.Connect(port);
        beast::flat_buffer buf;
        auto& mine = lat[static_cast<size_t>(c)];
        mine.reserve(100000);
        for (int i = 0; i < maxPerConnection && Clock::now() < end; ++i) {
          const auto t0 = Clock::now();
          http::write(*client.stream, req);
          http::response<http::empty_body> res;
          http::read(*client.stream, buf, res);
          mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          if (res.result_int() != 200) ++errors;
          ++count;
        }
        client.Close();
      } catch (const std::exception&) {
        ++errors;
      }
      --running;
    });
  }
  if (pump) pump([&] { return running == 0; });
  for (auto& t : threads) t.join();
  TLoadResult r;
  r.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.Requests = count;
  r.Errors = errors;
  for (auto& v : lat) r.LatenciesUs.insert(r.LatenciesUs.end(), v.begin(), v.end());
  return r;
}

}  // namespace benchhttps
