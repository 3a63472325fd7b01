#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <future>

#include "infra/ui_dispatcher.h"
#include "net/net_address.h"
#include "net/network_loop.h"
#include "net/tcp_server.h"
#include "net_test_util.h"

namespace {
namespace asio = boost::asio;
using asio::ip::tcp;

// Hands every payload to the UI thread the way the display does and lets the connection read
// on once it was taken there.
class TcpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = nettest::FreePort();
    ASSERT_NE(port, 0);
    server.OnLog = log.Proc();
    server.OnLogP = log.Proc();
    server.SetPortInt(port);
    server.OnClientConnected = [this](TNetBaseRQ*, std::string_view) { ++connected; };
    server.OnClientDisconnected = [this](TNetBaseRQ*, std::string_view) { ++ended; };
    server.OnPayload = [this](std::string payload, const TNetIPAddress& remote,
                              std::function<void(TTcpServer::TVerdict)> done) {
      onLoop = onLoop && loop.InLoopThread();
      ++calls;
      ui.Post([this, port = remote.Port, payload = std::move(payload), done = std::move(done)] {
        onUi = onUi && ui.IsUiThread();
        {
          std::lock_guard lock(mutex);
          data[port].append(payload);
          pieces[port].push_back(payload.size());
        }
        done({true, nullptr});
      });
    };
  }

  // The server stops (ending its sessions) before the fields its handler writes go.
  void TearDown() override {
    server.TrySetActive(false);
    ui.Drain();
  }

  tcp::socket Connect(const char* address = "127.0.0.1") {
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address(address), port));
    return s;
  }
  // A client from one of the loopback addresses 127.0.0.x, so that peers differ.
  tcp::socket ConnectFrom(const char* local) {
    tcp::socket s(ioc);
    s.open(tcp::v4());
    s.bind(tcp::endpoint(asio::ip::make_address(local), 0));
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    return s;
  }
  // True when the server closed the connection within `ms`.
  static bool ClosedByServer(tcp::socket& s, int ms = 3000) {
    s.non_blocking(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[16];
    while (std::chrono::steady_clock::now() < end) {
      boost::system::error_code ec;
      s.read_some(asio::buffer(buf), ec);
      if (ec == asio::error::eof || ec == asio::error::connection_reset) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string DataFrom(const tcp::socket& s) {
    std::lock_guard lock(mutex);
    return data[s.local_endpoint().port()];
  }

  nettest::TLogRecorder log;
  TThreadUiDispatcher ui;
  TNetworkLoop loop;
  TTcpServer server{loop};
  uint16_t port = 0;
  std::atomic<int> calls{0}, connected{0}, ended{0};
  std::atomic<bool> onUi{true}, onLoop{true};
  std::mutex mutex;
  std::map<uint16_t, std::string> data;
  std::map<uint16_t, std::vector<size_t>> pieces;  // sizes of the payloads handed on
  asio::io_context ioc;
};

TEST_F(TcpServerTest, ClientSendsAndClosesDataDeliveredLinkTerminated) {
  ASSERT_TRUE(server.TrySetActive(true)) << log.All();
  auto s = Connect();
  const uint16_t clientPort = s.local_endpoint().port();
  asio::write(s, asio::buffer(std::string("ABC")));
  s.shutdown(tcp::socket::shutdown_both);
  s.close();
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 1; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(data[clientPort], "ABC");
  }
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(onUi.load());
  EXPECT_TRUE(onLoop.load());
  EXPECT_TRUE(nettest::WaitFor([&] { return server.ClientCount() == 0; }));
}

// The connection reads no further until the UI thread has taken its payload: what follows
// comes as the next payload, in order.
TEST_F(TcpServerTest, PayloadsOfOneConnectionComeInOrderOneAtATime) {
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect();
  const uint16_t clientPort = s.local_endpoint().port();
  std::promise<void> open;
  ui.Post([f = open.get_future().share()] { f.wait(); });  // the UI thread is busy
  asio::write(s, asio::buffer(std::string("first")));
  ASSERT_TRUE(nettest::WaitFor([&] { return calls.load() == 1; }));
  asio::write(s, asio::buffer(std::string("second")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(calls.load(), 1);  // not read while the first waits
  open.set_value();
  ASSERT_TRUE(nettest::WaitFor([&] { return DataFrom(s) == "firstsecond"; })) << DataFrom(s);
  std::lock_guard lock(mutex);
  EXPECT_EQ(pieces[clientPort], (std::vector<size_t>{5, 6}));
}

TEST_F(TcpServerTest, BytesSentBeforeTheSessionRunsAreStillDelivered) {
  ASSERT_TRUE(server.TrySetActive(true));
  ui.Post([] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
  auto s = Connect();
  asio::write(s, asio::buffer(std::string("early bytes")));
  const uint16_t clientPort = s.local_endpoint().port();
  s.close();
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 1; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(data[clientPort], "early bytes");
}

// Bytes of a recognisable pattern, so that a reordered or partial payload shows.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  return s;
}

TEST_F(TcpServerTest, LargeDocumentWrittenAtOnceArrivesAsOnePayload) {
  ASSERT_TRUE(server.TrySetActive(true));
  for (size_t size : {size_t{300} * 1024, kMaxTcpPayloadBytes}) {
    SCOPED_TRACE(size);
    auto s = Connect();
    const uint16_t clientPort = s.local_endpoint().port();
    const std::string doc = Pattern(size);
    asio::write(s, asio::buffer(doc));
    ASSERT_TRUE(
        nettest::WaitFor([&] { return DataFrom(s).size() >= size; }, std::chrono::seconds(10)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(pieces[clientPort], std::vector<size_t>{size});
    EXPECT_TRUE(data[clientPort] == doc);
  }
}

TEST_F(TcpServerTest, OversizedStreamIsDroppedAndTheServerServesOn) {
  ASSERT_TRUE(server.TrySetActive(true));
  auto flood = Connect();
  const uint16_t floodPort = flood.local_endpoint().port();
  // The server closes the connection, which ends the blocked write with an error.
  std::atomic<bool> writeEnded{false};
  boost::system::error_code writeError;
  std::thread writer([&] {
    const std::string chunk = Pattern(256 * 1024);
    for (int i = 0; i < 32 && !writeError; ++i)  // 8 MiB at most
      asio::write(flood, asio::buffer(chunk), writeError);
    writeEnded = true;
  });
  const bool ended = nettest::WaitFor([&] { return writeEnded.load(); }, std::chrono::seconds(15));
  EXPECT_TRUE(ended);
  if (!ended) ::shutdown(flood.native_handle(), SHUT_RDWR);  // unblocks the writer
  writer.join();
  EXPECT_TRUE(writeError) << "the server took 8 MiB without a pause";
  EXPECT_TRUE(nettest::WaitFor([&] {
    return log.Contains("TCP payload dropped from 127.0.0.1", kErrReadTooMuch);
  })) << log.All();
  {
    std::lock_guard lock(mutex);
    for (size_t n : pieces[floodPort]) EXPECT_LE(n, kMaxTcpPayloadBytes);
  }

  auto next = Connect();
  asio::write(next, asio::buffer(std::string("next document")));
  EXPECT_TRUE(nettest::WaitFor([&] { return DataFrom(next) == "next document"; })) << log.All();
}

TEST_F(TcpServerTest, TwoClientsServedInParallel) {
  ASSERT_TRUE(server.TrySetActive(true));
  auto a = Connect();
  auto b = Connect();
  ASSERT_TRUE(nettest::WaitFor([&] { return connected.load() == 2; }));
  EXPECT_EQ(server.ClientCount(), 2);
  asio::write(b, asio::buffer(std::string("from b")));
  asio::write(a, asio::buffer(std::string("from a")));
  ASSERT_TRUE(nettest::WaitFor([&] { return DataFrom(a) == "from a" && DataFrom(b) == "from b"; }));
  a.close();
  b.close();
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 2; }));
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(TcpServerTest, Ipv6Client) {
  if (!NetIPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect("::1");
  asio::write(s, asio::buffer(std::string("v6")));
  ASSERT_TRUE(nettest::WaitFor([&] { return DataFrom(s) == "v6"; }));
}

TEST_F(TcpServerTest, SilentClientDoesNotHoldUpStop) {
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect();
  ASSERT_TRUE(nettest::WaitFor([&] { return connected.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(ended.load(), 0);  // no idle time-out
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.TrySetActive(false));
  // Generous bound: this checks that stopping does not hang, not how fast it is.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(ended.load(), 1);
  // The client sees the connection closed.
  char c;
  boost::system::error_code ec;
  s.read_some(asio::buffer(&c, 1), ec);
  EXPECT_TRUE(ec);
}

TEST_F(TcpServerTest, StopFromUiThreadWhileConnectionWaitsForIt) {
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect();
  ASSERT_TRUE(nettest::WaitFor([&] { return connected.load() == 1; }));
  std::atomic<bool> stopped{false};
  ui.Post([&] {
    asio::write(s, asio::buffer(std::string("pending")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connection now waits
    server.TrySetActive(false);
    stopped = true;
  });
  EXPECT_TRUE(nettest::WaitFor([&] { return stopped.load(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(ClosedByServer(s));
}

TEST_F(TcpServerTest, PortChangeRefusedWhileActive) {
  ASSERT_TRUE(server.TrySetActive(true));
  EXPECT_THROW(server.SetPortInt(port + 1), ENetCannotChangePortWhenActive);
  EXPECT_TRUE(server.Active());
  ASSERT_TRUE(server.TrySetActive(false));
  EXPECT_NO_THROW(server.SetPortInt(port));
}

TEST_F(TcpServerTest, PortInUseFailsWithBothLogLines) {
  tcp::acceptor holder(ioc, tcp::endpoint(tcp::v4(), port));
  bool result = true;
  EXPECT_NO_THROW(result = server.TrySetActive(true));
  EXPECT_FALSE(result);
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(log.Contains("SAV:", 105)) << log.All();
  EXPECT_TRUE(log.Contains("BISA:", 105));
  holder.close();
  EXPECT_TRUE(server.TrySetActive(true));
  EXPECT_TRUE(server.ActiveAndBound(false));
  EXPECT_EQ(server.GetServerFirstBindingPort(), port);
}

TEST_F(TcpServerTest, MisbehavingPeersNeitherCrashNorWedge) {
  ASSERT_TRUE(server.TrySetActive(true));
  {
    // Reset right after sending binary garbage.
    auto s = Connect();
    std::string garbage(5000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31);
    asio::write(s, asio::buffer(garbage));
    s.set_option(asio::socket_base::linger(true, 0));
    s.close();
  }
  {
    // Half-open: stops sending but keeps reading.
    auto s = Connect();
    s.shutdown(tcp::socket::shutdown_send);
    ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() >= 1; }));
  }
  // Connect and reset at once.
  for (int i = 0; i < 5; ++i) {
    auto s = Connect();
    s.set_option(asio::socket_base::linger(true, 0));
    s.close();
  }
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 7; })) << ended.load();
  auto s = Connect();
  asio::write(s, asio::buffer(std::string("fine")));
  EXPECT_TRUE(nettest::WaitFor([&] { return DataFrom(s) == "fine"; }));
}

TEST_F(TcpServerTest, HandlerErrorIsLoggedAndConnectionClosed) {
  server.OnPayload = [](std::string, const TNetIPAddress&,
                        std::function<void(TTcpServer::TVerdict)> done) {
    done({true, std::make_exception_ptr(ENetBase("handler broke"))});
  };
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect();
  asio::write(s, asio::buffer(std::string("x")));
  char c;
  boost::system::error_code ec;
  s.read_some(asio::buffer(&c, 1), ec);  // returns when the server closes
  EXPECT_EQ(ec, asio::error::eof);
  EXPECT_TRUE(nettest::WaitFor([&] { return log.Contains("THR2:ENetBase handler broke", 101); }));
}

TEST_F(TcpServerTest, HandlerMayStopItsOwnServer) {
  std::atomic<bool> stopResult{false};
  server.OnPayload = [&](std::string, const TNetIPAddress&,
                         std::function<void(TTcpServer::TVerdict)> done) {
    stopResult = server.TrySetActive(false);  // on the loop: must not wait for itself
    done({true, nullptr});
  };
  ASSERT_TRUE(server.TrySetActive(true));
  auto s = Connect();
  asio::write(s, asio::buffer(std::string("stop")));
  ASSERT_TRUE(nettest::WaitFor([&] { return stopResult.load(); }));
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(server.TrySetActive(true));
}

TEST_F(TcpServerTest, StopStartLoopLeaksNoThreadOrSocket) {
  ASSERT_TRUE(server.TrySetActive(true));
  Connect().close();  // the test's own socket layer opens its descriptors once
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 1; }));
  ASSERT_TRUE(server.TrySetActive(false));
  const int threads = nettest::ThreadCount();
  const int fds = nettest::OpenFdCount();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(server.TrySetActive(true)) << i << log.All();
    if (i % 10 == 0) {
      auto s = Connect();
      asio::write(s, asio::buffer(std::string("x")));
      nettest::WaitFor([&] { return server.ClientCount() == 1; });
    }
    ASSERT_TRUE(server.TrySetActive(false)) << i;
    EXPECT_EQ(server.ClientCount(), 0);
  }
  EXPECT_TRUE(nettest::ThreadsAndFdsSettleTo(threads, fds));
}

// At the cap a new connection takes the place of the longest-idle one; a connection that
// sent data lately is kept.
TEST_F(TcpServerTest, AtTheCapTheLongestIdleConnectionMakesRoom) {
  server.SetIdleEvictionCap(4);
  ASSERT_TRUE(server.TrySetActive(true));
  std::vector<tcp::socket> held;
  for (const char* a : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    held.push_back(ConnectFrom(a));
    ASSERT_TRUE(nettest::WaitFor([&] { return server.ClientCount() == (int)held.size(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  asio::write(held[0], asio::buffer(std::string("A")));  // the oldest is busy now
  ASSERT_TRUE(nettest::WaitFor([&] { return DataFrom(held[0]) == "A"; }));

  auto fresh = ConnectFrom("127.0.0.5");
  EXPECT_TRUE(ClosedByServer(held[1]));  // 127.0.0.2: idle longest
  asio::write(fresh, asio::buffer(std::string("E")));
  EXPECT_TRUE(nettest::WaitFor([&] { return DataFrom(fresh) == "E"; }));
  for (size_t i : {0u, 2u, 3u}) {
    asio::write(held[i], asio::buffer(std::string("k")));
    EXPECT_TRUE(nettest::WaitFor([&] { return DataFrom(held[i]).ends_with("k"); })) << i;
  }
  EXPECT_EQ(server.ClientCount(), 4);
  EXPECT_TRUE(log.Contains("Connection limit 4", kErrCannotConnect)) << log.All();
}

// One address holds at most half the slots: its own longest-idle connection makes room,
// others' connections are untouched even below the cap.
TEST_F(TcpServerTest, OnePeerHoldsAtMostHalfTheSlots) {
  server.SetIdleEvictionCap(6);
  ASSERT_TRUE(server.TrySetActive(true));
  auto other = ConnectFrom("127.0.0.2");
  std::vector<tcp::socket> mine;
  for (int i = 0; i < 3; ++i) {
    mine.push_back(ConnectFrom("127.0.0.1"));
    ASSERT_TRUE(nettest::WaitFor([&] { return server.ClientCount() == i + 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  mine.push_back(ConnectFrom("127.0.0.1"));
  EXPECT_TRUE(ClosedByServer(mine[0]));
  EXPECT_FALSE(ClosedByServer(other, 300));
  EXPECT_FALSE(ClosedByServer(mine[1], 100));
  EXPECT_TRUE(nettest::WaitFor([&] { return server.ClientCount() == 4; }));
}

// Registers keep one connection open all day without sending: below the cap nothing is
// closed for being idle.
TEST_F(TcpServerTest, BelowTheCapIdleConnectionsStay) {
  server.SetIdleEvictionCap(4);
  ASSERT_TRUE(server.TrySetActive(true));
  auto a = ConnectFrom("127.0.0.1");
  auto b = ConnectFrom("127.0.0.2");
  auto c = ConnectFrom("127.0.0.3");
  EXPECT_FALSE(ClosedByServer(a, 500));
  EXPECT_FALSE(ClosedByServer(b, 10));
  EXPECT_FALSE(ClosedByServer(c, 10));
  EXPECT_EQ(server.ClientCount(), 3);
}

// Connections cost no thread, and a finished one's socket goes at once, not when the next
// connection arrives.
TEST_F(TcpServerTest, ConnectionsCostNoThreadAndAreFreedAtOnce) {
  ASSERT_TRUE(server.TrySetActive(true));
  Connect().close();  // the test's own socket layer opens its descriptors once
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int threads = nettest::ThreadCount();
  const int fds = nettest::OpenFdCount();
  {
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 50; ++i) idle.push_back(Connect());
    ASSERT_TRUE(nettest::WaitFor([&] { return server.ClientCount() == 50; }));
    EXPECT_EQ(nettest::ThreadCount(), threads);
  }
  EXPECT_TRUE(nettest::ThreadsAndFdsSettleTo(threads, fds));
}

// The cap never promises more connections than the open-file limit can hold.
TEST_F(TcpServerTest, CapFitsTheOpenFileLimit) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit low = old;
  low.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  server.SetIdleEvictionCap(1000);
  EXPECT_EQ(server.EffectiveEvictionCap(), 128);
  server.SetIdleEvictionCap(20);
  EXPECT_EQ(server.EffectiveEvictionCap(), 20);
  server.SetIdleEvictionCap(0);
  EXPECT_EQ(server.EffectiveEvictionCap(), 0);
  setrlimit(RLIMIT_NOFILE, &old);
}

// Out of descriptors, accepting fails for a while: logged, never fatal, and the server
// accepts again once descriptors are free.
TEST_F(TcpServerTest, AcceptErrorsAtTheOpenFileLimitAreSurvived) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime needs descriptors of its own: before a type check it probes the
  // object's memory through a pipe, and at the limit it reports a bad object that is not.
  GTEST_SKIP() << "not under the address/undefined sanitizers (their runtime needs descriptors)";
#endif
  ASSERT_TRUE(server.TrySetActive(true));
  Connect().close();
  ASSERT_TRUE(nettest::WaitFor([&] { return ended.load() == 1; }));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  struct rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(nettest::OpenFdCount() + 40);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<tcp::socket> clients;
  for (int i = 0; i < 60; ++i) {
    boost::system::error_code ec;
    tcp::socket s(ioc);
    s.open(tcp::v4(), ec);
    if (ec) break;  // the test's own side ran out as well
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) break;
    clients.push_back(std::move(s));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(nettest::WaitFor([&] { return log.Contains("Accept failed"); })) << log.All();
  clients.clear();
  setrlimit(RLIMIT_NOFILE, &old);
  auto s = Connect();
  asio::write(s, asio::buffer(std::string("after")));
  EXPECT_TRUE(nettest::WaitFor([&] { return DataFrom(s) == "after"; }));
  EXPECT_TRUE(server.Active());
}

}  // namespace
