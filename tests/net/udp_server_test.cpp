/*
 * Runs a UDP server on a network loop against real loopback sockets and checks what its data
 * handler receives. The fixture picks a free port and sets up the server before any test activates
 * it. Its handler copies each datagram, both addresses and whether it ran on the loop thread into
 * a mutex-guarded list. It can also answer the sender or hold back the completion callback. Tests
 * send with a plain asio socket, poll the recorded count, then read the list under the same lock.
 * TearDown stops the server before the fields its handler writes are destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "net/net_address.h"
#include "net/network_loop.h"
#include "net/udp/udp_server.h"
#include "net_test_util.h"

namespace {
namespace asio = boost::asio;
using asio::ip::udp;

// One record per delivered datagram, copied out of the handler so the test thread can read it
// after the link has gone.
struct TReceived {
  TBytes data;
  TNetIPAddress remote;
  TNetIPAddress local;
  // Filled from loop.InLoopThread() inside the handler, so a test can require delivery on the loop
  // thread.
  bool onLoopThread = false;
};

class UdpServerTest : public ::testing::Test {
 protected:
  // Everything here must be set before TrySetActive(true). A FreePort result of 0 fails the
  // assertion and skips the rest of the set-up.
  void SetUp() override {
    port = nettest::FreePort();
    ASSERT_NE(port, 0);
    server.OnLog = log.Proc();
    server.OnLogP = log.Proc();
    // Large enough for the 65000-byte datagram of the first test; the oversize test lowers it to
    // 100 before activating.
    server.SetServerBufferSize(66760);
    server.SetPortInt(port);
    // The record is built before the lock is taken, and the answer is sent outside it. The
    // completion is then either called at once or parked in held. Until it is called the next
    // datagram is not delivered, as NextDatagramWaitsForTheCompletion shows.
    server.OnServerDataAvailable = [this](const TBytes& data, TUDPServerClientLinkRQ& link,
                                          std::function<void()> done) {
      TReceived r{data, link.ConnectionInfo().fRemoteIP, link.ConnectionInfo().fLocalIP,
                  loop.InLoopThread()};
      if (answer) link.SendAnswerText("ACK:" + std::string(data.begin(), data.end()));
      std::lock_guard lock(mutex);
      received.push_back(std::move(r));
      // holdDone is atomic because the test thread changes it while this handler reads it on the
      // loop thread.
      if (holdDone)
        held.push_back(std::move(done));
      else
        done();
    };
  }

  // The server stops (waiting for its sessions) before the fields its handler writes go.
  void TearDown() override { server.TrySetActive(false); }

  // Lets the held datagrams go (the queue took them).
  void ReleaseHeld() {
    // The completions are swapped out under the lock and called after it is released, so the lock
    // is not held while the server goes on to the next datagram.
    std::vector<std::function<void()>> done;
    {
      std::lock_guard lock(mutex);
      done.swap(held);
    }
    for (auto& d : done) d();
  }

  size_t Count() {
    std::lock_guard lock(mutex);
    return received.size();
  }
  // True once at least n records exist; false when nettest::WaitFor gives up first.
  bool WaitCount(size_t n) {
    return nettest::WaitFor([&] { return Count() >= n; });
  }

  // Blocking send from the fixture's IPv4 socket to loopback at the server's port.
  void SendV4(const std::string& payload) {
    client.send_to(asio::buffer(payload), udp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }

  nettest::TLogRecorder log;
  TNetworkLoop loop;
  std::mutex mutex;
  std::vector<TReceived> received;
  std::vector<std::function<void()>> held;
  std::atomic<bool> holdDone{false};
  // Declared after loop, mutex, received, held and holdDone, so it is destroyed before the members
  // its handler touches.
  TUDPServerRQ server{loop};
  uint16_t port = 0;
  bool answer = false;
  asio::io_context ioc;
  // Bound to a system-chosen IPv4 port; the first test compares the reported remote port with this
  // socket's local port.
  udp::socket client{ioc, udp::endpoint(udp::v4(), 0)};
};

// An empty datagram must still produce a handler call with empty data. A 65000-byte one must
// arrive as one unbroken call.
TEST_F(UdpServerTest, EmptyAndLargeDatagramsArriveWholeOnTheLoop) {
  ASSERT_TRUE(server.TrySetActive(true)) << log.All();
  std::string large(65000, '\0');
  // Each byte is i*7 truncated to a char; for example, i=40 gives 280, stored as 24.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  SendV4("");
  // The test waits after each send, so received[0] is the empty datagram and received[1] the large
  // one.
  ASSERT_TRUE(WaitCount(1));
  SendV4(large);
  ASSERT_TRUE(WaitCount(2));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(received[0].data.empty());
  EXPECT_EQ(received[1].data.size(), 65000u);
  // The payload is compared as uint8_t on both sides, so bytes at or above 128 match whether char
  // is signed or not.
  EXPECT_TRUE(std::equal(large.begin(), large.end(), received[1].data.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_TRUE(received[0].onLoopThread);
  EXPECT_EQ(received[0].remote.IP, "127.0.0.1");
  EXPECT_EQ(received[0].remote.Port, client.local_endpoint().port());
  EXPECT_EQ(received[0].local.Port, port);
}

// 200 datagrams are sent with no pause; each must arrive as its own call, in the order sent.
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
  // The test is skipped, not failed, on machines without IPv6.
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
  // The reply is read on the same IPv6 socket that sent, which proves the answer went to the
  // sender's address.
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

// SetPortInt throws while the server is active. Even so, PortInt reads back the new value, and a
// datagram to the old port is still delivered. Once the server is stopped, the same call no longer
// throws.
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

// A plain socket holds the port first, so activation fails. TrySetActive returns false without
// throwing, while SetActive throws the system error. After the holder closes, the same server
// starts and logs OK.
TEST_F(UdpServerTest, PortInUseFailsWithLogLine) {
  udp::socket holder(ioc, udp::endpoint(udp::v4(), port));
  // Without this option the "Set UDP Active" log lines checked below are not written.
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
  // With a 100-byte buffer, a 100-byte datagram fits, while the 101-byte and 500-byte ones are
  // dropped.
  server.SetServerBufferSize(100);
  bool first = true;
  // The fixture handler is copied before it is replaced, so later calls still record and complete
  // as usual.
  auto inner = server.OnServerDataAvailable;
  server.OnServerDataAvailable = [&](const TBytes& data, TUDPServerClientLinkRQ& link,
                                     std::function<void()> done) {
    if (first) {
      first = false;
      // The first call throws before reaching inner, so "boom" is never recorded; only the log
      // keeps the error text.
      throw std::runtime_error("handler failed");
    }
    inner(data, link, std::move(done));
  };
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("boom");                 // handler raises
  SendV4(std::string(101, 'x'));  // one byte too long: dropped
  SendV4(std::string(100, 'y'));  // fits exactly
  std::string garbage(500, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(255 - i);
  SendV4(garbage);  // too long as well
  SendV4("after");
  // "after" is sent last, so once two records exist, anything not dropped would already be there;
  // exactly two must remain.
  ASSERT_TRUE(WaitCount(2));
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].data.size(), 100u);
  EXPECT_EQ(std::string(received[1].data.begin(), received[1].data.end()), "after");
  EXPECT_TRUE(log.Contains("handler failed"));
}

// The reader waits for the consumer: until a datagram's completion is called, the next one
// stays in the socket's queue, and none is lost.
TEST_F(UdpServerTest, NextDatagramWaitsForTheCompletion) {
  // Set before activation, so the first datagram's completion is parked from the start.
  holdDone = true;
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("one");
  SendV4("two");
  SendV4("three");
  ASSERT_TRUE(WaitCount(1));
  // The pause gives a wrongly released datagram time to show up; the count must still be 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Count(), 1u);
  ReleaseHeld();
  ASSERT_TRUE(WaitCount(2));
  holdDone = false;  // written before the release below reaches the loop
  ReleaseHeld();
  ASSERT_TRUE(WaitCount(3));
  std::lock_guard lock(mutex);
  EXPECT_EQ(std::string(received[2].data.begin(), received[2].data.end()), "three");
}

// A completion dropped uncalled (a consumer that lost it) does not stall the socket.
TEST_F(UdpServerTest, DroppedCompletionLetsTheNextDatagramIn) {
  // The completion parameter is ignored and destroyed uncalled; "b" must still be delivered.
  server.OnServerDataAvailable = [this](const TBytes& data, TUDPServerClientLinkRQ&,
                                        std::function<void()>) {
    std::lock_guard lock(mutex);
    received.push_back({data, {}, {}, true});
  };
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("a");
  SendV4("b");
  EXPECT_TRUE(WaitCount(2));
}

// Stopping from another thread while a datagram waits for a completion that never comes (a
// display busy with the stop itself) is prompt, and the late completion does nothing.
TEST_F(UdpServerTest, StopWhileACompletionIsOutstanding) {
  holdDone = true;
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("late");
  ASSERT_TRUE(WaitCount(1));
  // Stopping must finish within 2 seconds even though a completion is still held.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.TrySetActive(false));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(server.Active());
  ReleaseHeld();                                        // after the session ended: harmless
  EXPECT_TRUE(server.TrySetActive(true)) << log.All();  // the same port again
}

// The handler stops its own server from inside a delivery and calls done afterwards. stopResult is
// atomic because it is set on the loop thread and read here.
TEST_F(UdpServerTest, HandlerMayStopItsOwnServer) {
  std::atomic<bool> stopResult{false};
  server.OnServerDataAvailable = [&](const TBytes&, TUDPServerClientLinkRQ&,
                                     std::function<void()> done) {
    stopResult = server.TrySetActive(false);
    done();
  };
  ASSERT_TRUE(server.TrySetActive(true));
  SendV4("stop");
  ASSERT_TRUE(nettest::WaitFor([&] { return stopResult.load(); }));
  EXPECT_FALSE(server.Active());
  EXPECT_TRUE(server.TrySetActive(true)) << log.All();  // same port again
  EXPECT_TRUE(server.TrySetActive(false));
}

// One start and stop runs before the baseline is taken, so resources created on first use are
// counted in it. The loop then sends at i = 0, 10, …, 90, which is ten datagrams.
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

// With no port set, activation uses a system-chosen port and Bindings stays empty. After
// SetPortInt, the first binding is the IPv4 any-address on that port, plus a second IPv6 one when
// IPv6 is available.
TEST(UdpServerBindings, DefaultBindingsFollowPort) {
  TNetworkLoop loop;
  TUDPServerRQ server(loop);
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
