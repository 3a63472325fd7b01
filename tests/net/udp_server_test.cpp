#include <gtest/gtest.h>

#include <atomic>

#include "infra/ui_dispatcher.h"
#include "net/net_address.h"
#include "net/udp_server.h"
#include "net_test_util.h"

namespace {
namespace asio = boost::asio;
using asio::ip::udp;

struct TReceived {
  TBytes data;
  TNetIPAddress remote;
  TNetIPAddress local;
  bool onUiThread = false;
};

class UdpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = nettest::FreePort();
    ASSERT_NE(port, 0);
    server.OnLog = log.Proc();
    server.OnLogP = log.Proc();
    server.SetServerBufferSize(66760);
    server.SetPortInt(port);
    server.OnServerDataAvailable = [this](const TBytes& data, TUDPServerClientLinkRQ& link) {
      TReceived r{data, link.ConnectionInfo().fRemoteIP, link.ConnectionInfo().fLocalIP,
                  ui.IsUiThread()};
      if (answer) link.SendAnswerText("ACK:" + std::string(data.begin(), data.end()));
      std::lock_guard lock(mutex);
      received.push_back(std::move(r));
    };
  }

  // The server stops (joining its threads) before the fields its handler writes go.
  void TearDown() override {
    server.TrySetActive(false);
    ui.Drain();
  }

  size_t Count() {
    std::lock_guard lock(mutex);
    return received.size();
  }
  bool WaitCount(size_t n) {
    return nettest::WaitFor([&] { return Count() >= n; });
  }

  void SendV4(const std::string& payload) {
    client.send_to(asio::buffer(payload), udp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }

  nettest::TLogRecorder log;
  TThreadUiDispatcher ui;
  TUDPServerRQ server{&ui};
  uint16_t port = 0;
  bool answer = false;
  std::mutex mutex;
  std::vector<TReceived> received;
  asio::io_context ioc;
  udp::socket client{ioc, udp::endpoint(udp::v4(), 0)};
};

TEST_F(UdpServerTest, EmptyAndLargeDatagramsArriveWholeOnUiThread) {
  ASSERT_TRUE(server.TrySetActive(true)) << log.All();
  std::string large(65000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  SendV4("");
  ASSERT_TRUE(WaitCount(1));
  SendV4(large);
  ASSERT_TRUE(WaitCount(2));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(received[0].data.empty());
  EXPECT_EQ(received[1].data.size(), 65000u);
  EXPECT_TRUE(std::equal(large.begin(), large.end(), received[1].data.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_TRUE(received[0].onUiThread);
  EXPECT_EQ(received[0].remote.IP, "127.0.0.1");
  EXPECT_EQ(received[0].remote.Port, client.local_endpoint().port());
  EXPECT_EQ(received[0].local.Port, port);
}

TEST_F(UdpServerTest, BackToBackDatagramsAreSeparateAndInOrder) {
  ASSERT_TRUE(server.TrySetActive(true));
  const int n = 200;
  for (int i = 0; i < n; ++i) SendV4("msg" + std::to_string(i));
  ASSERT_TRUE(WaitCount(n)) << Count();
  std::lock_guard lock(mutex);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::string(received[i].data.begin(), received[i].data.end()),
              "msg" + std::to_string(i));
}

TEST_F(UdpServerTest, Ipv6DeliveryAndAnswerToSender) {
  if (!NetIPv6Available()) GTEST_SKIP() << "no IPv6 on this machine";
  answer = true;
  ASSERT_TRUE(server.TrySetActive(true));
  udp::socket c6(ioc, udp::endpoint(udp::v6(), 0));
  c6.send_to(asio::buffer(std::string("six")), udp::endpoint(asio::ip::make_address("::1"), port));
  ASSERT_TRUE(WaitCount(1));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(received[0].remote.IP, "::1");
    EXPECT_EQ(received[0].remote.Version, ipvIPv6);
  }
  std::string reply;
  ASSERT_TRUE(nettest::ReceiveWithin(c6, reply, 3000));
  EXPECT_EQ(reply, "ACK:six");
}

TEST_F(UdpServerTest, AnswerReachesIpv4Sender) {
  answer = true;
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("four");
  std::string reply;
  ASSERT_TRUE(nettest::ReceiveWithin(client, reply, 3000));
  EXPECT_EQ(reply, "ACK:four");
}

TEST_F(UdpServerTest, PortChangeRefusedWhileActive) {
  ASSERT_TRUE(server.TrySetActive(true));
  EXPECT_THROW(server.SetPortInt(port + 1), ENetCannotChangePortWhenActive);
  EXPECT_EQ(server.PortInt(), port + 1);  // stored before the refusal
  EXPECT_TRUE(server.Active());
  SendV4("still");
  EXPECT_TRUE(WaitCount(1));
  ASSERT_TRUE(server.TrySetActive(false));
  EXPECT_NO_THROW(server.SetPortInt(port));
}

TEST_F(UdpServerTest, PortInUseFailsWithLogLine) {
  udp::socket holder(ioc, udp::endpoint(udp::v4(), port));
  server.NetBaseRQLogOptions.Include(nbloLogSetActive);
  bool result = true;
  EXPECT_NO_THROW(result = server.TrySetActive(true));
  EXPECT_FALSE(result);
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(log.Contains("UCSA:", 105)) << log.All();
  EXPECT_TRUE(log.Contains("Set UDP Active on Port: " + std::to_string(port) + " FAILED"));
  EXPECT_THROW(server.SetActive(true), boost::system::system_error);
  holder.close();
  EXPECT_TRUE(server.TrySetActive(true));
  EXPECT_TRUE(log.Contains("Set UDP Active on Port: " + std::to_string(port) + " OK"));
}

TEST_F(UdpServerTest, OversizedDatagramDroppedAndHandlerErrorsDoNotStopListener) {
  server.SetServerBufferSize(100);
  bool first = true;
  auto inner = server.OnServerDataAvailable;
  server.OnServerDataAvailable = [&](const TBytes& data, TUDPServerClientLinkRQ& link) {
    if (first) {
      first = false;
      throw std::runtime_error("handler failed");
    }
    inner(data, link);
  };
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("boom");                 // handler raises
  SendV4(std::string(101, 'x'));  // one byte too long: dropped
  SendV4(std::string(100, 'y'));  // fits exactly
  std::string garbage(500, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(255 - i);
  SendV4(garbage);  // too long as well
  SendV4("after");
  ASSERT_TRUE(WaitCount(2));
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].data.size(), 100u);
  EXPECT_EQ(std::string(received[1].data.begin(), received[1].data.end()), "after");
  EXPECT_TRUE(log.Contains("handler failed"));
}

TEST_F(UdpServerTest, StopFromUiThreadWhileListenerWaitsForIt) {
  ASSERT_TRUE(server.TrySetActive(true));
  std::atomic<bool> stopped{false};
  // The UI thread is busy while a datagram comes in, then stops the server itself: the
  // listener waiting for the UI thread must give up instead of dead-locking the join.
  ui.Post([&] {
    SendV4("late");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.TrySetActive(false);
    stopped = true;
  });
  EXPECT_TRUE(nettest::WaitFor([&] { return stopped.load(); }, std::chrono::seconds(10)));
  ui.Drain();
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(Count(), 0u);  // the abandoned hand-over never ran
}

TEST_F(UdpServerTest, ThreadedHandlerMayStopItsOwnServer) {
  server.ThreadedEvent = true;
  std::atomic<bool> stopResult{false};
  server.OnServerDataAvailable = [&](const TBytes&, TUDPServerClientLinkRQ&) {
    stopResult = server.TrySetActive(false);
  };
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("stop");
  ASSERT_TRUE(nettest::WaitFor([&] { return stopResult.load(); }));
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(server.TrySetActive(true)) << log.All();  // same port again
  EXPECT_TRUE(server.TrySetActive(false));
}

TEST_F(UdpServerTest, StopStartLoopLeaksNoThreadOrSocket) {
  ASSERT_TRUE(server.TrySetActive(true));
  ASSERT_TRUE(server.TrySetActive(false));
  const int threads = nettest::ThreadCount();
  const int fds = nettest::OpenFdCount();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(server.TrySetActive(true)) << i << log.All();
    if (i % 10 == 0) SendV4("x");
    ASSERT_TRUE(server.TrySetActive(false)) << i;
  }
  EXPECT_TRUE(nettest::ThreadsAndFdsSettleTo(threads, fds));
}

TEST(UdpServerBindings, DefaultBindingsFollowPort) {
  TUDPServerRQ server(nullptr);
  server.DisableLogEvents();
  // No valid port: no bindings of its own; activation takes a port of the system's choice.
  ASSERT_TRUE(server.TrySetActive(true));
  EXPECT_TRUE(server.Bindings().empty());
  EXPECT_NE(server.GetServerFirstBindingPort(), 0);
  ASSERT_TRUE(server.TrySetActive(false));
  const uint16_t port = nettest::FreePort();
  server.SetPortInt(port);
  ASSERT_TRUE(server.TrySetActive(true));
  auto bindings = server.Bindings();
  ASSERT_GE(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].IP, "0.0.0.0");
  EXPECT_EQ(bindings[0].Port, port);
  if (NetIPv6Available()) {
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[1].Version, ipvIPv6);
  }
  ASSERT_TRUE(server.TrySetActive(false));
  server.SetPortInt(port);  // a port change clears the bindings
  EXPECT_TRUE(server.Bindings().empty());
}

}  // namespace
