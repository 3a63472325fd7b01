// HTTPS endpoint server throughput and latency: keep-alive POSTs of a 2 KB body with an
// 88-character bearer token from 4 connections to a trivial handler, and full TLS
// handshakes per second. Client and server on the same machine, loopback only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "bench_lines.h"
#include "infra/bearer_token.h"
#include "net/http_server.h"
#include "net/security_file.h"
#include "net/tls_selfsigned.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kConnections = 4;
constexpr auto kLoadTime = std::chrono::seconds(3);
constexpr int kMaxRequestsPerConnection = 200000;  // bound even on a very fast machine
constexpr auto kHandshakeTime = std::chrono::seconds(3);

// A running server with the display's settings and a trivial handler.
class TBenchServer {
 public:
  explicit TBenchServer(TTlsKeyType keyType) {
    fDir = fs::temp_directory_path() / ("tavro_bench_https_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(static_cast<int>(keyType)));
    fs::create_directories(fDir);
    TTlsCertRequest r;
    r.CommonName = "localhost";
    r.KeyType = keyType;
    TTlsKeyPair pair = MakeTlsCertificate(r);
    TSecurityXML sx;
    std::string xml;
    sx.SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
    const std::string file = (fDir / kSecurityFileName).string();
    WriteOwnerOnlyFile(file, xml, "cannot write");

    fSrv.DisableLogEvents();
    fSrv.SCAllowedCommands = {hcPOST};
    fSrv.SetHttpEndPoint("tavrodisplay\\v2\\");
    fSrv.SetSCMaxConnections(10);
    fSrv.SCSecurityXmlFile = file;
    fSrv.SCServerHTTPOpts = {scshoAuthentificate, scshoUseSSL, scshoKeepAlive};
    fSrv.SCListenAddress = "127.0.0.1";
    fSrv.SetSCServerListenPort(0);
    fSrv.SCProcessAuthTokenHash(BearerTokenText("123-456"), alvmClearAndSet);
    fSrv.OnServerClientRecSendData = [](TSCServerClient&, THTTPRequestInfo& rq,
                                        THTTPResponseInfo& rs) {
      rs.SetResponseNo(rq.PostStream && !rq.PostStream->empty() ? 200 : 400);
      rs.ContentLength = 0;
    };
    std::string err;
    if (!fSrv.SetSCServerActiveEx(true, false, err)) throw std::runtime_error(err);
  }
  ~TBenchServer() {
    fSrv.TrySetSCServerActive(false);
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }
  uint16_t Port() { return fSrv.BoundPort(); }

 private:
  fs::path fDir;
  TSCServerHTTP fSrv;
};

struct TClient {
  asio::io_context ioc;
  asio::ssl::context ctx{asio::ssl::context::tls_client};
  std::unique_ptr<beast::ssl_stream<tcp::socket>> stream;

  TClient() {
    ctx.set_verify_mode(asio::ssl::verify_none);
    // Full handshakes only: no session reuse between connections.
    SSL_CTX_set_session_cache_mode(ctx.native_handle(), SSL_SESS_CACHE_OFF);
  }
  void Connect(uint16_t port) {
    stream = std::make_unique<beast::ssl_stream<tcp::socket>>(ioc, ctx);
    stream->next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    stream->next_layer().set_option(tcp::no_delay(true));
    stream->handshake(asio::ssl::stream_base::client);
  }
  void Close() {
    boost::system::error_code ec;
    stream->next_layer().close(ec);
  }
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t idx = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(idx), v.end());
  return v[idx];
}

void BM_KeepAlivePosts(benchmark::State& state) {
  TBenchServer server(tktRsa2048);
  const std::string token = MakeBearerToken("123-456");
  if (token.size() != 88) state.SkipWithError("token is not 88 characters");
  const std::string body(2048, 'x');
  for (auto _ : state) {
    std::vector<std::vector<double>> lat(kConnections);
    std::atomic<long> errors{0};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + kLoadTime;
    for (int c = 0; c < kConnections; ++c) {
      threads.emplace_back([&, c] {
        try {
          TClient client;
          client.Connect(server.Port());
          http::request<http::string_body> req{http::verb::post, "/tavrodisplay/v2/", 11};
          req.set(http::field::host, "127.0.0.1");
          req.set(http::field::authorization, "Bearer " + token);
          req.set(http::field::content_type, "application/xml; charset=utf-8");
          req.body() = body;
          req.prepare_payload();
          beast::flat_buffer buf;
          lat[c].reserve(100000);
          for (int i = 0; i < kMaxRequestsPerConnection && Clock::now() < end; ++i) {
            const auto t0 = Clock::now();
            http::write(*client.stream, req);
            http::response<http::empty_body> res;
            http::read(*client.stream, buf, res);
            const auto t1 = Clock::now();
            if (res.result_int() != 200) ++errors;
            lat[c].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
          }
          client.Close();
        } catch (const std::exception&) {
          ++errors;
        }
      });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    state.counters["requests"] = static_cast<double>(all.size());
    state.counters["req_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["p50_us"] = Percentile(all, 0.50);
    state.counters["p99_us"] = Percentile(all, 0.99);
    state.counters["errors"] = static_cast<double>(errors.load());
  }
}

void BM_FullHandshakes(benchmark::State& state) {
  const auto keyType = static_cast<TTlsKeyType>(state.range(0));
  TBenchServer server(keyType);
  for (auto _ : state) {
    std::atomic<long> count{0}, errors{0};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + kHandshakeTime;
    // Two clients: the server side of each handshake runs on its own connection thread.
    for (int c = 0; c < 2; ++c) {
      threads.emplace_back([&] {
        TClient client;
        for (int i = 0; i < 100000 && Clock::now() < end; ++i) {
          try {
            client.Connect(server.Port());
            ++count;
            client.Close();
          } catch (const std::exception&) {
            ++errors;
          }
        }
      });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["handshakes_per_s"] = static_cast<double>(count.load()) / seconds;
    state.counters["errors"] = static_cast<double>(errors.load());
  }
  state.SetLabel(keyType == tktRsa2048 ? "RSA-2048" : "EC P-256");
}

BENCHMARK(BM_KeepAlivePosts)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FullHandshakes)
    ->Arg(static_cast<int>(tktRsa2048))
    ->Arg(static_cast<int>(tktEcP256))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Full handshakes per second against any TLS server on loopback (scripts/bench runs it against
// the display and nginx in turn): 2 clients, no session reuse, bounded in count and time.
int HandshakesTo(uint16_t port, double seconds, const std::string& name) {
  std::atomic<long> count{0}, errors{0};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  for (int c = 0; c < 2; ++c) {
    threads.emplace_back([&] {
      TClient client;
      for (int i = 0; i < 100000 && Clock::now() < end; ++i) {
        try {
          client.Connect(port);
          ++count;
          client.Close();
        } catch (const std::exception&) {
          ++errors;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("BENCH %s %.1f 1/s\nBENCH %s.errors %ld count\n", name.c_str(),
              static_cast<double>(count.load()) / elapsed, name.c_str(), errors.load());
  return count.load() > 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // bench_https --handshakes-to=PORT [--seconds=S] [--name=NAME]
  if (argc > 1 && std::string(argv[1]).rfind("--handshakes-to=", 0) == 0) {
    const auto port = static_cast<uint16_t>(std::stoi(std::string(argv[1]).substr(16)));
    double seconds = 2;
    std::string name = "handshakes";
    for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      if (a.rfind("--seconds=", 0) == 0) seconds = std::min(30.0, std::stod(a.substr(10)));
      if (a.rfind("--name=", 0) == 0) name = a.substr(7);
    }
    return HandshakesTo(port, seconds, name);
  }
  return RunBenchmarksWithLines(argc, argv);
}
