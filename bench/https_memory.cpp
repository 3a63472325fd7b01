// Memory of the real display program under large HTTPS bodies: ten clients (from ten
// loopback addresses) post a 32 MiB body each at the same time (retrying after 503 as Retry-After
// asks, bounded), then one more 32 MiB body alone. Reported from /proc: the display's RSS before,
// its peak (VmHWM) during the burst, its RSS after the burst and after the single body, how many
// 503 answers the burst met and how long until all ten bodies were taken over. Loopback only.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_lines.h"
#include "display_spawn.h"
#include "https_load.h"
#include "infra/secure/bearer_token.h"
#include "infra/secure/secured_text.h"

namespace {

using benchhttps::Clock;
using benchhttps::FreeTcpPort;

constexpr int kClients = 10;
constexpr size_t kBodySize = 32 * 1024 * 1024;
constexpr int kMaxTries = 60;  // per client, so the burst ends even when the display refuses
constexpr auto kStartTimeout = std::chrono::seconds(60);
const std::string kCode = "123-456";

using benchdisplay::StatusMiB;

// One POST over a fresh TLS connection; the status, 0 on a transport error.
// `from`: the loopback address to connect from (one address may hold only half the slots).
int Post(uint16_t port, const std::string& token, const std::string& body, int* retryAfter,
         const std::string& from = "127.0.0.1") {
  try {
    benchhttps::TTlsClient client;
    client.Connect(port, from);
    auto& s = *client.stream;
    benchhttps::TPost req = benchhttps::MakePost(token, body);
    req.set(http::field::expect, "100-continue");
    // Head first; a display that refuses answers before "100 Continue" and no body is sent.
    http::request_serializer<http::string_body> sr{req};
    http::write_header(s, sr);
    beast::flat_buffer buf;
    http::response_parser<http::empty_body> first;
    http::read_header(s, buf, first);
    if (first.get().result() != http::status::continue_) {
      if (retryAfter)
        *retryAfter = std::atoi(std::string(first.get()[http::field::retry_after]).c_str());
      return first.get().result_int();
    }
    http::write(s, sr);
    http::response<http::empty_body> res;
    http::read(s, buf, res);
    return res.result_int();
  } catch (const std::exception&) {
    return 0;
  }
}

void BM_DisplayMemoryUnderLargeBodies(benchmark::State& state) {
  const fs::path dir = benchdisplay::MakeDisplayFolder("mem");
  const uint16_t port = FreeTcpPort();
  std::ofstream(dir / "Settings" / "TavroDisplay.ini")
      << "[Settings]\r\nServerMode=http\r\nServerPort=" << port
      << "\r\nSecuredHash=" << SecuredTextEncode(kCode) << "\r\n";
  benchhttps::WriteSecurityFile(dir / "Settings", tktEcP256);
  const pid_t pid = benchdisplay::SpawnDisplay(dir, {"-discport=" + std::to_string(FreeTcpPort())});
  if (pid < 0) {
    state.SkipWithError("cannot start the display");
    return;
  }

  const std::string token = MakeBearerToken(kCode);
  const auto startEnd = Clock::now() + kStartTimeout;
  bool ready = false;
  while (!ready && Clock::now() < startEnd) {
    ready = Post(port, token, "ready", nullptr) == 200;
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Not a document: the decoder refuses it at once (invalid UTF-8), so the figures are the
  // transport's, not the fitting's.
  std::string body = "<tavrodisplay ";
  body.resize(kBodySize - 1, 'x');
  body.push_back('\xff');

  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("display did not start");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = StatusMiB(pid, "VmRSS:");
    std::atomic<int> taken{0}, refused{0}, failed{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        const std::string from = "127.0.0." + std::to_string(2 + c);
        for (int i = 0; i < kMaxTries; ++i) {
          int retry = 0;
          const int status = Post(port, token, body, &retry, from);
          if (status == 200) {
            ++taken;
            return;
          }
          status == 503 ? ++refused : ++failed;
          std::this_thread::sleep_for(std::chrono::milliseconds(retry > 0 ? 200 : 100));
        }
      });
    }
    for (auto& t : clients) t.join();
    const double burstSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double peak = StatusMiB(pid, "VmHWM:");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double afterBurst = StatusMiB(pid, "VmRSS:");
    const auto t1 = Clock::now();
    const int single = Post(port, token, body, nullptr);
    const double singleSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double afterSingle = StatusMiB(pid, "VmRSS:");

    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["rss_after_burst_MiB"] = afterBurst;
    state.counters["rss_after_single_MiB"] = afterSingle;
    state.counters["bodies_taken"] = taken.load();
    state.counters["answers_503"] = refused.load();
    state.counters["transport_errors"] = failed.load();
    state.counters["burst_s"] = burstSeconds;
    state.counters["single_status"] = single;
    state.counters["single_s"] = singleSeconds;
    state.SetIterationTime(burstSeconds);
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_DisplayMemoryUnderLargeBodies)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithLines(argc, argv);
}
