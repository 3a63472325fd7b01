// Idle TCP connections against the real display program: 10,000 clients (spread over loopback
// addresses 127.0.1.x) connect and stay silent; reported from /proc: the display's resident
// memory before and after (the difference is what the connections cost), its thread count
// before and after, and how long a register on a new connection then waits until its text is
// shown (read from the display's log). Loopback only; bounded in count and time.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_lines.h"
#include "display_spawn.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 10000;
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr auto kConnectTimeout = std::chrono::seconds(120);

uint16_t FreeTcpPort() {
  asio::io_context ioc;
  tcp::acceptor a(ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return a.local_endpoint().port();
}

using benchdisplay::StatusValue;

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WaitForLog(const fs::path& log, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (FileText(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void BM_TenThousandIdleTcpConnections(benchmark::State& state) {
  // Room for the clients' descriptors here and the connections' in the display (which
  // inherits the limit).
  struct rlimit rl {};
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < kConnections + 2048) {
    state.SkipWithError("open-file hard limit below 12,048");
    return;
  }
  rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? 2 * kConnections : rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);

  const fs::path dir = benchdisplay::MakeDisplayFolder("tcpidle");
  const uint16_t port = FreeTcpPort();
  std::ofstream(dir / "Settings" / "TavroDisplay.ini")
      << "[General]\r\nLogToFileLevel=9\r\n[Settings]\r\nServerMode=tcp\r\nServerPort=" << port
      << "\r\nTcpMaxConnections=" << kConnections << "\r\n";
  const fs::path log = dir / "Log" / "TavroDisplay.log";
  const pid_t pid = benchdisplay::SpawnDisplay(dir, {"-discport=" + std::to_string(FreeTcpPort())});
  if (pid < 0) {
    state.SkipWithError("cannot start the display");
    return;
  }
  std::error_code ec;

  asio::io_context ioc;
  boost::system::error_code bec;
  const tcp::endpoint target(asio::ip::address_v4::loopback(), port);
  bool ready = false;
  for (const auto end = Clock::now() + kStartTimeout; !ready && Clock::now() < end;) {
    tcp::socket probe(ioc);
    probe.connect(target, bec);
    if (!bec) {
      asio::write(probe, asio::buffer(std::string("READY\r\nNOW")), bec);
      ready = WaitForLog(log, "Display: READY", std::chrono::seconds(2));
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("display did not start");
      break;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the web view settles
    const double rssBefore = StatusValue(pid, "VmRSS:") / 1024.0;
    const double threadsBefore = StatusValue(pid, "Threads:");
    std::vector<tcp::socket> idle;
    idle.reserve(kConnections);
    const auto connectEnd = Clock::now() + kConnectTimeout;
    for (int i = 0; i < kConnections && Clock::now() < connectEnd; ++i) {
      tcp::socket s(ioc);
      s.open(tcp::v4(), bec);
      // 127.0.1.1 .. 127.0.1.250 and on: many addresses, as in a shop full of devices.
      if (!bec)
        s.bind(
            tcp::endpoint(asio::ip::address_v4(0x7F000100u + 1 + (i % 250) + (i / 250) * 256), 0),
            bec);
      if (!bec) s.connect(target, bec);
      if (bec) break;
      idle.push_back(std::move(s));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // every connection accepted
    const double rssAfter = StatusValue(pid, "VmRSS:") / 1024.0;
    const double threadsAfter = StatusValue(pid, "Threads:");

    tcp::socket reg(ioc);
    reg.connect(target, bec);
    const auto t0 = Clock::now();
    asio::write(reg, asio::buffer(std::string("STILL\r\nSERVED")), bec);
    const bool served = !bec && WaitForLog(log, "Display: STILL", std::chrono::seconds(10));
    const double servedMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    state.counters["connections"] = static_cast<double>(idle.size());
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_added_MiB"] = rssAfter - rssBefore;
    state.counters["threads_added"] = threadsAfter - threadsBefore;
    state.counters["register_served_ms"] = served ? servedMs : -1;
    idle.clear();
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_TenThousandIdleTcpConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithLines(argc, argv);
}
