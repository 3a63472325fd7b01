// From a UDP datagram arriving at the display to its text set on the display widget: median
// and 99th percentile over a bounded number of datagrams, through the real window, the real
// UDP server and the Qt event loop (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_lines.h"
#include "window_bench.h"

namespace {

namespace asio = boost::asio;
using asio::ip::udp;

TRecordingMessageBox gMessages;
std::unique_ptr<TTavroDspFrm> gWindow;
uint16_t gPort = 0;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  return v[i];
}

void BM_UdpDatagramToDisplayText(benchmark::State& state) {
  asio::io_context ioc;
  udp::socket sock(ioc, udp::v4());
  udp::endpoint to(asio::ip::address_v4::loopback(), gPort);
  std::vector<double> samples;
  int n = 0;
  for (auto _ : state) {
    // Two distinct lines each time, so that every datagram changes the text.
    std::string line1 = "POLOZKA " + std::to_string(n++);
    std::string payload = line1 + "\r\nCELKEM 12.50";
    QString expected = QString::fromStdString(line1 + "\nCELKEM 12.50");
    auto start = std::chrono::steady_clock::now();
    sock.send_to(asio::buffer(payload), to);
    bool shown = false;
    for (int spin = 0; spin < 200000 && !shown; ++spin) {  // bounded wait (about 1 s at most)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      shown = gWindow->DisplayLabelText() == expected;
    }
    auto end = std::chrono::steady_clock::now();
    if (!shown) {
      state.SkipWithError("datagram not shown");
      break;
    }
    double us = std::chrono::duration<double, std::micro>(end - start).count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  if (!samples.empty()) {
    state.counters["median_us"] = Percentile(samples, 0.5);
    state.counters["p99_us"] = Percentile(samples, 0.99);
  }
}
BENCHMARK(BM_UdpDatagramToDisplayText)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  gWindow = benchwin::StartUdpWindow(gMessages, gPort);
  if (!gWindow) return 1;
  benchmark::Initialize(&argc, argv);
  TBenchLineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  gWindow.reset();
  return 0;
}
