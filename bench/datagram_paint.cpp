// From `sendto` of a pole-text datagram to the end of the display band's paint, through the
// real window, UDP server and Qt event loop (offscreen): median and 99th percentile at 1, 10
// and 100 updates per second. A sender thread keeps the rate; every text carries its number,
// so each paint is matched with its send. Sample counts: argv[1..3] (defaults 20, 100, 1000).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "window_bench.h"

namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using benchwin::Clock;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  return v[i];
}

// Latencies in ms of `count` texts sent `rate` times a second; fewer when paints go missing.
std::vector<double> Measure(TTavroDspFrm& window, uint16_t port, int rate, int count, int& unseen) {
  static int series = 0;
  const QString prefix = QString("R%1 ").arg(++series);
  std::vector<int64_t> sentNs(count, 0);
  std::vector<double> latencies(count, -1);
  benchwin::TPaintProbe probe(window.DisplayLabel(),
                              [&](const QString& text, Clock::time_point end) {
                                if (!text.startsWith(prefix)) return;
                                const int n = text.mid(prefix.size()).section('\n', 0, 0).toInt();
                                if (n < 0 || n >= count || latencies[n] >= 0) return;
                                const int64_t sent = std::atomic_ref<int64_t>(sentNs[n]).load();
                                if (sent == 0) return;
                                latencies[n] = (end.time_since_epoch().count() - sent) / 1e6;
                              });
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    asio::io_context ioc;
    udp::socket s(ioc, udp::endpoint(udp::v4(), 0));
    const udp::endpoint target(asio::ip::address_v4::loopback(), port);
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = Clock::now();
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_until(next);
      next += period;
      const std::string text = prefix.toStdString() + std::to_string(i) + "\r\nCELKEM 12.50";
      std::atomic_ref<int64_t>(sentNs[i]).store(Clock::now().time_since_epoch().count());
      s.send_to(asio::buffer(text), target);
    }
    sending = false;
  });
  // The sender's time plus a second for the last paint.
  benchwin::RunLoopUntil([&] { return !sending; }, std::chrono::seconds(count / rate + 30));
  const auto until = Clock::now() + std::chrono::seconds(1);
  benchwin::RunLoopUntil([&] { return Clock::now() >= until; }, std::chrono::seconds(2));
  sender.join();
  std::vector<double> out;
  unseen = 0;
  for (double l : latencies) {
    if (l >= 0)
      out.push_back(l);
    else
      ++unseen;  // overtaken by a newer text before it was painted, or lost
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  TRecordingMessageBox messages;
  uint16_t port = 0;
  auto window = benchwin::StartUdpWindow(messages, port);
  if (!window) return 1;
  const int rates[] = {1, 10, 100};
  const int defaults[] = {20, 100, 1000};
  int status = 0;
  for (int r = 0; r < 3; ++r) {
    const int count = argc > r + 1 ? std::max(1, std::atoi(argv[r + 1])) : defaults[r];
    int unseen = 0;
    std::vector<double> l = Measure(*window, port, rates[r], count, unseen);
    if (l.empty()) {
      std::fprintf(stderr, "no paint seen at %d/s\n", rates[r]);
      status = 2;
      continue;
    }
    const std::string name = "datagram_to_paint_" + std::to_string(rates[r]) + "hz";
    std::printf("datagram -> paint at %d/s: %zu samples (%d not painted on their own)\n", rates[r],
                l.size(), unseen);
    benchwin::PrintBench((name + "_median").c_str(), Percentile(l, 0.5), "ms");
    benchwin::PrintBench((name + "_p99").c_str(), Percentile(l, 0.99), "ms");
  }
  window.reset();
  return status;
}
