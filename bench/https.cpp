// HTTPS endpoint server throughput and latency: keep-alive POSTs of a 2 KB body with an
// 88-character bearer token from 4 connections to a trivial handler, and full TLS
// handshakes per second. Client and server on the same machine, loopback only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_lines.h"
#include "https_load.h"
#include "infra/secure/bearer_token.h"
#include "net/http/http_server.h"
#include "net/network_loop.h"

using benchhttps::Clock;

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
    const std::string file = benchhttps::WriteSecurityFile(fDir, keyType);

    fSrv.DisableLogEvents();
    fSrv.SCAllowedCommands = {hcPOST};
    fSrv.SetHttpEndPoint("tavrodisplay\\v2\\");
    fSrv.SetSCMaxConnections(10);
    fSrv.SCSecurityXmlFile = file;
    fSrv.SCServerHTTPOpts = {scshoAuthentificate, scshoUseSSL, scshoKeepAlive};
    fSrv.SCListenAddress = "127.0.0.1";
    fSrv.SetSCServerListenPort(0);
    fSrv.SCProcessAuthTokenHash(BearerTokenText("123-456"), alvmClearAndSet);
    fSrv.OnRequest = [](THttpRequest rq, THttpAnswerFn answer) {
      answer(THttpAnswer::WithStatus(rq.Body && !rq.Body->empty() ? 200 : 400));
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
  TNetworkLoop fLoop;
  TSCServerHTTP fSrv{fLoop};
};

using TClient = benchhttps::TTlsClient;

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
  const benchhttps::TPost req = benchhttps::MakePost(token, std::string(2048, 'x'));
  for (auto _ : state) {
    benchhttps::TLoadResult r = benchhttps::KeepAliveLoad(
        server.Port(), req, kConnections, kLoadTime, kMaxRequestsPerConnection, nullptr);
    state.counters["requests"] = static_cast<double>(r.Requests);
    state.counters["req_per_s"] = r.PerSecond();
    state.counters["p50_us"] = Percentile(r.LatenciesUs, 0.50);
    state.counters["p99_us"] = Percentile(r.LatenciesUs, 0.99);
    state.counters["errors"] = static_cast<double>(r.Errors);
  }
}

// Two clients, each connecting over and over with a full handshake: the server side of
// each handshake runs on its own connection thread. Bounded in count and time.
struct THandshakes {
  long Count = 0;
  long Errors = 0;
  double Seconds = 0;
  double PerSecond() const { return Seconds > 0 ? static_cast<double>(Count) / Seconds : 0; }
};

THandshakes CountHandshakes(uint16_t port, Clock::duration duration) {
  std::atomic<long> count{0}, errors{0};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + duration;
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
  return {count.load(), errors.load(), std::chrono::duration<double>(Clock::now() - start).count()};
}

void BM_FullHandshakes(benchmark::State& state) {
  const auto keyType = static_cast<TTlsKeyType>(state.range(0));
  TBenchServer server(keyType);
  for (auto _ : state) {
    const THandshakes h = CountHandshakes(server.Port(), kHandshakeTime);
    state.counters["handshakes_per_s"] = h.PerSecond();
    state.counters["errors"] = static_cast<double>(h.Errors);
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
  const THandshakes h = CountHandshakes(
      port, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  std::printf("BENCH %s %.1f 1/s\nBENCH %s.errors %ld count\n", name.c_str(), h.PerSecond(),
              name.c_str(), h.Errors);
  return h.Count > 0 ? 0 : 2;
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
