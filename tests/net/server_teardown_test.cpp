// Stopping every server the one way: from its own handler, from the UI thread while its
// threads wait for it, from both at once, and freeing it right after a handler stopped it,
// each while clients keep sending. Bounded loops, loopback only; run under the thread
// sanitizer too (scripts/test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "infra/ui_dispatcher.h"
#include "net/http/http_server.h"
#include "net/network_loop.h"
#include "net/tcp_server.h"
#include "net/udp/udp_server.h"
#include "net_test_util.h"

namespace {
namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;

// One server as the tests drive it. Its handler calls OnHandler in the handler's context
// (the network loop or a server thread), then hands a small job to the UI thread and waits
// for it.
class TRig {
 public:
  virtual ~TRig() = default;
  std::function<void()> OnHandler;
  virtual bool Switch(bool on) = 0;
  virtual bool Active() = 0;
  // One message from a client; never waits long for the server.
  virtual void SendOne() = 0;
  virtual void Free() = 0;

 protected:
  void Handle() {
    if (OnHandler) OnHandler();
  }
  uint16_t fPort = nettest::FreePort();
  asio::io_context fIoc;
};

// The handler runs on the network loop and completes when the UI thread has run a job for
// it, as the display's queue does.
class TUdpRig : public TRig {
 public:
  explicit TUdpRig(TThreadUiDispatcher& ui) {
    fServer = new TUDPServerRQ(fLoop);
    fServer->DisableLogEvents();
    fServer->SetPortInt(fPort);
    fServer->OnServerDataAvailable = [this, &ui](const TBytes&, TUDPServerClientLinkRQ&,
                                                 std::function<void()> done) {
      Handle();
      ui.Post([done = std::move(done)] { done(); });
    };
  }
  bool Switch(bool on) override { return fServer->TrySetActive(on); }
  bool Active() override { return fServer->Active(); }
  void SendOne() override {
    boost::system::error_code ec;
    fClient.send_to(asio::buffer("x", 1), udp::endpoint(asio::ip::address_v4::loopback(), fPort), 0,
                    ec);
  }
  void Free() override {
    delete fServer;
    fServer = nullptr;
  }
  ~TUdpRig() override { Free(); }

 private:
  TNetworkLoop fLoop;  // outlives the server
  // Plain pointer: a handler still running while it is freed is exactly the fault looked for.
  TUDPServerRQ* fServer;
  udp::socket fClient{fIoc, udp::endpoint(udp::v4(), 0)};
};

// Connects, sends a byte and closes without waiting for anything.
void TcpTouch(asio::io_context& ioc, uint16_t port, std::string_view bytes) {
  boost::system::error_code ec;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  if (ec) return;
  asio::write(s, asio::buffer(bytes), ec);
  s.close(ec);
}

class TTcpRig : public TRig {
 public:
  explicit TTcpRig(TThreadUiDispatcher& ui) : fUi(ui) {
    fServer = new TTcpServer(fLoop);
    fServer->DisableLogEvents();
    fServer->SetPortInt(fPort);
    // On the loop, then the payload is taken on the UI thread as the display does.
    fServer->OnPayload = [this](std::string, const TNetIPAddress&,
                                std::function<void(TTcpServer::TVerdict)> done) {
      Handle();
      fUi.Post([done] { done({true, nullptr}); });
    };
  }
  bool Switch(bool on) override { return fServer->TrySetActive(on); }
  bool Active() override { return fServer->Active(); }
  void SendOne() override { TcpTouch(fIoc, fPort, "x"); }
  void Free() override {
    delete fServer;
    fServer = nullptr;
  }
  ~TTcpRig() override { Free(); }

 private:
  TThreadUiDispatcher& fUi;
  TNetworkLoop fLoop;  // outlives the server
  // Plain pointer: a handler still running while it is freed is exactly the fault looked for.
  TTcpServer* fServer;
};

// Plain HTTP: what is under test is the sessions on the loop, not TLS. The answer comes from
// the UI thread, as the display's does.
class THttpRig : public TRig {
 public:
  explicit THttpRig(TThreadUiDispatcher& ui) : fUi(ui) {
    fServer = new TSCServerHTTP(fLoop);
    fServer->DisableLogEvents();
    fServer->SCListenAddress = "127.0.0.1";
    fServer->SetSCServerListenPort(fPort);
    fServer->SetHttpEndPoint("t");
    fServer->OnRequest = [this](THttpRequest, THttpAnswerFn answer) {
      Handle();
      fUi.Post([answer] { answer(THttpAnswer::WithStatus(200)); });
    };
  }
  bool Switch(bool on) override { return fServer->TrySetSCServerActive(on); }
  bool Active() override { return fServer->SCServerActive(); }
  void SendOne() override { TcpTouch(fIoc, fPort, "GET /t HTTP/1.1\r\nHost: t\r\n\r\n"); }
  void Free() override {
    delete fServer;
    fServer = nullptr;
  }
  ~THttpRig() override { Free(); }

 private:
  TThreadUiDispatcher& fUi;
  TNetworkLoop fLoop;  // outlives the server
  // Plain pointer: a handler still running while it is freed is exactly the fault looked for.
  TSCServerHTTP* fServer;
};

struct TKind {
  const char* name;
  std::function<std::unique_ptr<TRig>(TThreadUiDispatcher&)> make;
};

const TKind kKinds[] = {
    {"Udp", [](TThreadUiDispatcher& ui) { return std::make_unique<TUdpRig>(ui); }},
    {"Tcp", [](TThreadUiDispatcher& ui) { return std::make_unique<TTcpRig>(ui); }},
    {"Http", [](TThreadUiDispatcher& ui) { return std::make_unique<THttpRig>(ui); }},
};

class ServerTeardown : public ::testing::TestWithParam<TKind> {
 protected:
  void SetUp() override { rig = GetParam().make(ui); }
  void TearDown() override {
    StopLoad();
    if (rig) rig->Free();
    ui.Drain();
  }

  // Clients keep sending from a thread of their own (bounded in count and time).
  void StartLoad() {
    loadStop = false;
    load = std::thread([this] {
      const auto end = std::chrono::steady_clock::now() + 20s;
      for (int i = 0; i < 20000 && !loadStop && std::chrono::steady_clock::now() < end; ++i) {
        rig->SendOne();
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  void StopLoad() {
    loadStop = true;
    if (load.joinable()) load.join();
  }

  TThreadUiDispatcher ui;  // declared first: outlives the servers
  std::unique_ptr<TRig> rig;
  std::thread load;
  std::atomic<bool> loadStop{false};
  std::atomic<int> handled{0};
};

TEST_P(ServerTeardown, HandlerStopsItsOwnServerAndAsksActiveUnderLoad) {
  // Set once: the handler of the last round may still be returning when the next starts.
  std::atomic<int> stops{0};
  std::atomic<bool> done{false}, stopResult{false}, activeAfter{true};
  rig->OnHandler = [&] {
    if (++handled == 5 && ++stops == 1) {
      stopResult = rig->Switch(false);
      activeAfter = rig->Active();
      done = true;
    }
  };
  for (int round = 0; round < 3; ++round) {
    handled = 0;
    stops = 0;
    done = false;
    ASSERT_TRUE(rig->Switch(true)) << "round " << round;
    StartLoad();
    ASSERT_TRUE(nettest::WaitFor([&] { return done.load(); }, 15s)) << "round " << round;
    EXPECT_TRUE(stopResult) << "round " << round;
    EXPECT_FALSE(activeAfter) << "round " << round;
    StopLoad();
    EXPECT_FALSE(rig->Active());
  }
  // Starts again on the same port once the stopping handler is done.
  EXPECT_TRUE(rig->Switch(true));
  EXPECT_TRUE(rig->Switch(false));
}

// The UI thread stops the server while its threads wait for the UI thread and ask Active()
// (which took the lock the stop held while joining them).
TEST_P(ServerTeardown, UiThreadStopsWhileHandlersWaitForItAndAskActive) {
  rig->OnHandler = [&] {
    ++handled;
    rig->Active();
  };
  for (int round = 0; round < 3; ++round) {
    handled = 0;
    ASSERT_TRUE(rig->Switch(true)) << "round " << round;
    StartLoad();
    std::atomic<bool> stopped{false}, stopResult{false};
    ASSERT_TRUE(nettest::WaitFor([&] { return handled.load() >= 5; }, 15s)) << "round " << round;
    ui.Post([&] {
      // Let threads queue up behind the busy UI thread.
      std::this_thread::sleep_for(20ms);
      stopResult = rig->Switch(false);
      stopped = true;
    });
    ASSERT_TRUE(nettest::WaitFor([&] { return stopped.load(); }, 20s)) << "round " << round;
    EXPECT_TRUE(stopResult) << "round " << round;
    EXPECT_FALSE(rig->Active());
    StopLoad();
    ui.Drain();
  }
}

TEST_P(ServerTeardown, HandlerAndUiThreadStopAtOnce) {
  std::atomic<int> stops{0};
  std::atomic<bool> handlerResult{false}, uiResult{false}, uiDone{false}, handlerDone{false};
  rig->OnHandler = [&] {
    if (++handled == 5 && ++stops == 1) {
      ui.Post([&] {
        uiResult = rig->Switch(false);
        uiDone = true;
      });
      handlerResult = rig->Switch(false);
      handlerDone = true;
    }
  };
  ASSERT_TRUE(rig->Switch(true));
  StartLoad();
  ASSERT_TRUE(nettest::WaitFor([&] { return uiDone.load() && handlerDone.load(); }, 20s));
  EXPECT_TRUE(handlerResult);
  EXPECT_TRUE(uiResult);
  EXPECT_FALSE(rig->Active());
  StopLoad();
}

// The owner frees the server while the handler that stopped it is still running: the
// server must wait for that handler, which still uses it.
TEST_P(ServerTeardown, FreeingRightAfterAHandlerStoppedItWaitsForThatHandler) {
  std::atomic<int> stops{0};
  std::atomic<bool> stopped{false}, handlerDone{false};
  rig->OnHandler = [&] {
    if (++handled == 5 && ++stops == 1) {
      rig->Switch(false);
      stopped = true;
      std::this_thread::sleep_for(100ms);
      rig->Active();  // still its server
      handlerDone = true;
    }
  };
  ASSERT_TRUE(rig->Switch(true));
  StartLoad();
  ASSERT_TRUE(nettest::WaitFor([&] { return stopped.load(); }, 15s));
  StopLoad();
  TRig* raw = rig.get();
  raw->Free();
  EXPECT_TRUE(handlerDone);
}

INSTANTIATE_TEST_SUITE_P(AllServers, ServerTeardown, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
