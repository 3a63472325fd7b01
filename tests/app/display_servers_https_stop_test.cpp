// The display's HTTPS wiring stopped while a request waits for the user-interface thread: the
// real servers, payload queue and a dispatcher thread that is held busy, a real TLS client on
// loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/display_servers.h"
#include "app/display_update_queue.h"
#include "infra/ui_dispatcher.h"
#include "net/http_test_support.h"
#include "net/net_test_util.h"

namespace {

using namespace httptest;

// Counts what reaches the queue, so the test knows the request waits there.
class TCountingSink : public TPayloadSink {
 public:
  explicit TCountingSink(TPayloadSink& next) : fNext(next) {}
  void Submit(std::string_view payload, bool wait, TDone done) override {
    ++Submitted;
    fNext.Submit(payload, wait, std::move(done));
  }
  void SubmitJob(std::function<void()> job, std::function<void(bool)> done) override {
    fNext.SubmitJob(std::move(job), std::move(done));
  }
  void Abandon() override { fNext.Abandon(); }
  void Resume() override { fNext.Resume(); }
  std::atomic<int> Submitted{0};

 private:
  TPayloadSink& fNext;
};

class TRecordingMessages : public TMessageBoxService {
 public:
  void ShowErrorMessage(const std::string& text) override { Last = text; }
  std::string Last;
};

// Keeps the dispatcher's thread busy until released (bounded).
class TBusyUi {
 public:
  explicit TBusyUi(TThreadUiDispatcher& ui) {
    ui.Post([this] {
      std::unique_lock l(fLock);
      fBusy = true;
      fCv.notify_all();
      fCv.wait_for(l, 30s, [this] { return fReleased; });
    });
    std::unique_lock l(fLock);
    fCv.wait_for(l, 5s, [this] { return fBusy; });
  }
  void Release() {
    std::lock_guard l(fLock);
    fReleased = true;
    fCv.notify_all();
  }
  ~TBusyUi() { Release(); }

 private:
  std::mutex fLock;
  std::condition_variable fCv;
  bool fBusy = false, fReleased = false;
};

TEST(DisplayServersHttps, StopWhileARequestWaitsForTheUiThreadThenServeAgain) {
  TTempDir dir;
  const std::string securityFile = MakeSecurityFile(dir, ServerPair());
  TThreadUiDispatcher ui;
  std::atomic<int> applied{0};
  TDisplayUpdateQueue queue(
      ui, [&](TReceivedPayload&) { ++applied; }, [] {});
  TCountingSink sink(queue);
  TDisplaySettings settings;
  settings.TD_ServerMode = tdsmHTTP;
  settings.TD_ServerPort = testsupport::FreeTcpPort();
  settings.TD_DataSecurityCode = std::string(kAccessCode);
  TRecordingMessages messages;
  const int threadsBefore = nettest::ThreadCount();
  const int fdsBefore = nettest::OpenFdCount();
  {
    TDisplayServers servers(sink, securityFile, testsupport::FreeUdpPort());
    ASSERT_TRUE(servers.Restart(settings, messages)) << messages.Last;
    const uint16_t port = settings.TD_ServerPort;

    auto busy = std::make_unique<TBusyUi>(ui);
    std::atomic<int> status{-1};
    std::thread client([&] {
      TTlsClient c;
      status = c.Connect(port) ? -2
                               : c.Request(http::verb::post, "/tavrodisplay/v2/",
                                           MakeBearerToken(kAccessCode), "waits", nullptr, 20s);
    });
    ASSERT_TRUE(WaitFor([&] { return sink.Submitted.load() == 1; }, 10s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(status.load(), -1);  // no answer while the display has not taken it

    const auto t0 = std::chrono::steady_clock::now();
    servers.StopAll();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_FALSE(servers.HttpActive());
    ASSERT_TRUE(WaitFor([&] { return status.load() != -1; }, 5s));
    client.join();
    EXPECT_EQ(status.load(), 0);  // closed without an answer

    busy->Release();
    ui.Drain();
    EXPECT_EQ(applied.load(), 0);  // dropped with the stop, never shown

    // Starts and serves again.
    ASSERT_TRUE(servers.Restart(settings, messages)) << messages.Last;
    TTlsClient again;
    ASSERT_FALSE(again.Connect(port));
    EXPECT_EQ(
        again.Request(http::verb::post, "/tavrodisplay/v2/", MakeBearerToken(kAccessCode), "shown"),
        200);
    EXPECT_EQ(applied.load(), 1);
  }
  ui.Drain();
  // The servers and their loop are gone: no thread, no socket left behind.
  EXPECT_TRUE(nettest::ThreadsAndFdsSettleTo(threadsBefore, fdsBefore));
}

}  // namespace
