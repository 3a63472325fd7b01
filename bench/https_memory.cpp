// Memory of the real display program under large HTTPS bodies: ten clients (from ten
// loopback addresses) post a 32 MiB body each at the same time (retrying after 503 as Retry-After
// asks, bounded), then one more 32 MiB body alone. Reported from /proc: the display's RSS before,
// its peak (VmHWM) during the burst, its RSS after the burst and after the single body, how many
// 503 answers the burst met and how long until all ten bodies were taken over. Then one and two
// 32 MiB bodies of pole text at once, which the display decodes and shows: its peak RSS above
// idle, in MiB and as a multiple of the bodies' size. Loopback only.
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

// state.range(0) clients post one 32 MiB pole-text body each at the same time to a fresh
// display: printable text without line breaks, which the plain pole rules split into two
// halves of 16 MiB each.
void BM_DisplayMemoryPoleTextBodies(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const fs::path dir = benchdisplay::MakeDisplayFolder("mempole");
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
  std::string body(kBodySize, ' ');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + i % 26);

  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("display did not start");
      break;
    }
    // The web engine pages its library in for a few seconds after the start: wait until the
    // resident size holds still (1 s within 1 MiB, 20 s at most), then restart the high-water
    // mark there, so the peak is this load's.
    double before = StatusMiB(pid, "VmRSS:");
    for (int i = 0, steady = 0; i < 80 && steady < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      const double now = StatusMiB(pid, "VmRSS:");
      steady = now - before < 1 && before - now < 1 ? steady + 1 : 0;
      before = now;
    }
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    std::atomic<int> taken{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> posters;
    for (int c = 0; c < clients; ++c)
      posters.emplace_back([&, c] {
        taken += Post(port, token, body, nullptr, "127.0.0." + std::to_string(2 + c)) == 200;
      });
    for (auto& t : posters) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double peak = StatusMiB(pid, "VmHWM:");
    const double bodiesMiB = clients * static_cast<double>(kBodySize) / (1 << 20);
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["peak_growth_MiB"] = peak - before;
    state.counters["growth_per_body_size"] = (peak - before) / bodiesMiB;
    state.counters["bodies_taken"] = taken.load();
    state.SetIterationTime(seconds);
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_DisplayMemoryPoleTextBodies)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithLines(argc, argv);
}
