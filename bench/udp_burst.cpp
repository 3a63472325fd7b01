// Burst of 10,000 datagrams of 100 bytes sent back to back over loopback to the UDP server,
// delivered on a UI thread of its own. Prints how many arrived, the median hand-over
// latency (listener thread to UI thread) and the median latency from send to handler.
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "infra/ui_dispatcher.h"
#include "net/udp_server.h"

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
  void RunSync(std::function<void()> fn) override { fInner.RunSync(std::move(fn)); }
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

uint16_t FreeUdpPort() {
  asio::io_context ioc;
  udp::socket s(ioc, udp::endpoint(udp::v4(), 0));
  return s.local_endpoint().port();
}
}  // namespace

int main() {
  constexpr int kCount = 10000;
  constexpr size_t kSize = 100;
  TTimingDispatcher ui;
  TUDPServerRQ server(&ui);
  server.DisableLogEvents();
  server.SetServerBufferSize(66760);
  server.SetPortInt(FreeUdpPort());
  std::atomic<int> arrived{0};
  std::vector<int64_t> endToEnd;
  endToEnd.reserve(kCount);
  int outOfOrder = 0;
  int64_t lastSeq = -1;
  server.OnServerDataAvailable = [&](const TBytes& data, TUDPServerClientLinkRQ&) {
    if (data.size() != kSize) return;
    int64_t sent = 0, seq = 0;
    std::memcpy(&sent, data.data(), sizeof sent);
    std::memcpy(&seq, data.data() + 8, sizeof seq);
    endToEnd.push_back(NowNs() - sent);
    if (seq < lastSeq) ++outOfOrder;
    lastSeq = seq;
    ++arrived;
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
  std::printf("  median hand-over (listener -> UI thread): %.4f ms\n", MedianMs(waits));
  std::printf("  median send -> handler (incl. queueing):   %.4f ms\n", MedianMs(endToEnd));
  std::printf("BENCH udp_burst.arrived %d count\n", arrived.load());
  std::printf("BENCH udp_burst.last_delivered %.1f ms\n",
              std::chrono::duration<double, std::milli>(total).count());
  return arrived == kCount ? 0 : 2;
}
