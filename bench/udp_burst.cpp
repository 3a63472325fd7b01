// Burst of 10,000 datagrams sent back to back over loopback.
// 1. To the UDP server alone, each datagram handed to a UI thread of its own: how many
//    arrived, the median hand-over latency (network loop to UI thread) and from send to
//    handler.
// 2. To the real window (offscreen) as pole texts: how long after the last send the last
//    text has been painted on the display band, and how many datagrams the kernel dropped.
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "infra/ui_dispatcher.h"
#include "net/network_loop.h"
#include "net/udp/udp_server.h"
#include "window_bench.h"

namespace asio = boost::asio;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

namespace {
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Measures how long a job waits between the listener's hand-over and its start on the UI
// thread.
class TTimingDispatcher : public TUiDispatcher {
 public:
  void Post(std::function<void()> fn) override {
    const int64_t t0 = NowNs();
    fInner.Post([this, t0, fn = std::move(fn)] {
      fWaits.push_back(NowNs() - t0);  // UI thread only
      fn();
    });
  }
  std::vector<int64_t> Waits() {
    std::vector<int64_t> copy;
    fInner.RunSync([&] { copy = fWaits; });
    return copy;
  }

 private:
  TThreadUiDispatcher fInner;
  std::vector<int64_t> fWaits;
};

double MedianMs(std::vector<int64_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2] / 1e6;
}
}  // namespace

// UDP receive-buffer drops of the whole machine so far (/proc/net/snmp RcvbufErrors).
static long long UdpRcvbufErrors() {
  std::ifstream in("/proc/net/snmp");
  std::string header, values;
  while (std::getline(in, header) && std::getline(in, values)) {
    if (header.rfind("Udp:", 0) != 0) continue;
    std::istringstream h(header), v(values);
    std::string name, value;
    while (h >> name && v >> value)
      if (name == "RcvbufErrors") return std::stoll(value);
  }
  return -1;
}

static int RunWindowBurst(int count) {
  using benchwin::Clock;
  TRecordingMessageBox messages;
  uint16_t port = 0;
  auto window = benchwin::StartUdpWindow(messages, port);
  if (!window) return 1;
  const QString lastText = QString("BURST %1\nCELKEM 12.50").arg(count - 1);
  bool shown = false;
  Clock::time_point shownAt;
  auto probe = std::make_unique<benchwin::TPaintProbe>(
      window->DisplayLabel(), [&](const QString& text, Clock::time_point end) {
        if (!shown && text == lastText) {
          shown = true;
          shownAt = end;
        }
      });
  const long long dropsBefore = UdpRcvbufErrors();
  std::atomic<int64_t> lastSendNs{0};
  std::thread sender([&] {
    asio::io_context ioc;
    udp::socket s(ioc, udp::endpoint(udp::v4(), 0));
    const udp::endpoint target(asio::ip::address_v4::loopback(), port);
    for (int i = 0; i < count; ++i) {
      const std::string text = "BURST " + std::to_string(i) + "\r\nCELKEM 12.50";
      s.send_to(asio::buffer(text), target);
    }
    lastSendNs = Clock::now().time_since_epoch().count();
  });
  benchwin::RunLoopUntil([&] { return shown; }, std::chrono::seconds(20));
  sender.join();
  const long long drops = UdpRcvbufErrors() - dropsBefore;
  probe.reset();  // before the window: it watches the window's label
  window.reset();
  if (!shown) {
    std::fprintf(stderr, "the last text was not shown within 20 s\n");
    return 2;
  }
  const double ms = std::chrono::duration<double, std::milli>(
                        shownAt - Clock::time_point(Clock::duration(lastSendNs.load())))
                        .count();
  std::printf(
      "udp_burst (window): %d pole texts, last one painted %.1f ms after the last send, "
      "%lld datagrams dropped by the kernel\n",
      count, ms, drops);
  benchwin::PrintBench("udp_burst_last_text_painted", ms, "ms");
  benchwin::PrintBench("udp_burst_kernel_drops", static_cast<double>(drops), "datagrams");
  return 0;
}

static int RunServerBurst() {
  constexpr int kCount = 10000;
  constexpr size_t kSize = 100;
  TTimingDispatcher ui;
  TNetworkLoop loop;
  TUDPServerRQ server(loop);
  server.DisableLogEvents();
  server.SetServerBufferSize(66760);
  server.SetPortInt(benchwin::FreeUdpPort());
  std::atomic<int> arrived{0};
  std::vector<int64_t> endToEnd;
  endToEnd.reserve(kCount);
  int outOfOrder = 0;
  int64_t lastSeq = -1;
  auto record = [&](const TBytes& data) {  // UI thread
    if (data.size() != kSize) return;
    int64_t sent = 0, seq = 0;
    std::memcpy(&sent, data.data(), sizeof sent);
    std::memcpy(&seq, data.data() + 8, sizeof seq);
    endToEnd.push_back(NowNs() - sent);
    if (seq < lastSeq) ++outOfOrder;
    lastSeq = seq;
    ++arrived;
  };
  // Each datagram is handed to the UI thread and the socket read on once it ran there.
  server.OnServerDataAvailable = [&](const TBytes& data, TUDPServerClientLinkRQ&,
                                     std::function<void()> done) {
    ui.Post([&record, data, done = std::move(done)] {
      record(data);
      done();
    });
  };
  if (!server.TrySetActive(true)) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }

  asio::io_context ioc;
  udp::socket client(ioc, udp::endpoint(udp::v4(), 0));
  const udp::endpoint target(asio::ip::make_address("127.0.0.1"), server.PortInt());
  std::vector<uint8_t> payload(kSize, 0x5A);
  const auto start = Clock::now();
  for (int64_t i = 0; i < kCount; ++i) {
    const int64_t t = NowNs();
    std::memcpy(payload.data(), &t, sizeof t);
    std::memcpy(payload.data() + 8, &i, sizeof i);
    client.send_to(asio::buffer(payload), target);
  }
  const auto sendTime = Clock::now() - start;
  // Waits until the stream dries up: 500 ms without progress, 10 s at most.
  int last = -1;
  auto lastChange = Clock::now();
  while (arrived < kCount && Clock::now() - start < std::chrono::seconds(10)) {
    if (arrived != last) {
      last = arrived;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange > std::chrono::milliseconds(500)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto total = Clock::now() - start;
  server.TrySetActive(false);
  std::vector<int64_t> waits = ui.Waits();

  std::printf("udp_burst: %d datagrams of %zu bytes\n", kCount, kSize);
  std::printf("  arrived:                 %d (%.2f %%), out of order: %d\n", arrived.load(),
              100.0 * arrived / kCount, outOfOrder);
  std::printf("  send time:               %.1f ms\n",
              std::chrono::duration<double, std::milli>(sendTime).count());
  std::printf("  until last delivered:    %.1f ms\n",
              std::chrono::duration<double, std::milli>(total).count());
  std::printf("  median hand-over (loop -> UI thread):     %.4f ms\n", MedianMs(waits));
  std::printf("  median send -> handler (incl. queueing):   %.4f ms\n", MedianMs(endToEnd));
  benchwin::PrintBench("udp_burst_server_arrived", arrived.load(), "datagrams");
  benchwin::PrintBench("udp_burst_server_last_delivered",
                       std::chrono::duration<double, std::milli>(total).count(), "ms");
  return arrived == kCount ? 0 : 2;
}

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  const int server = RunServerBurst();
  const int window = RunWindowBurst(10000);
  return server != 0 ? server : window;
}
