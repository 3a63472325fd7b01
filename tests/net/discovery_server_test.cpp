/*
 * Exercises the UDP discovery responder two ways. ProcessRequest is fed request strings directly
 * to pin down which texts earn a reply and the reply's exact bytes. A fixture binds the responder
 * to a free local port and talks to it over a real client socket. In the socket tests every reply
 * is built by a job posted to a threaded UI dispatcher, which lets the tests hold that thread busy
 * to check Stop and destruction while a request waits. COMPUTERNAME is set per test because the
 * reply's host member follows it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "infra/ui_dispatcher.h"
#include "net/network_loop.h"
#include "net/udp/discovery_server.h"
#include "net_test_util.h"

namespace {
namespace asio = boost::asio;
using asio::ip::udp;

// Fixes the host name the replies carry.
class TComputerName {
 public:
  // Remembers any previous value before overwriting it, so the destructor can put it back.
  explicit TComputerName(const char* name) {
    if (const char* old = std::getenv("COMPUTERNAME")) fOld = old;
    setenv("COMPUTERNAME", name, 1);
  }
  // An old value that was unset and one that was empty cannot be told apart here, so both end with
  // the variable removed.
  ~TComputerName() {
    if (fOld.empty())
      unsetenv("COMPUTERNAME");
    else
      setenv("COMPUTERNAME", fOld.c_str(), 1);
  }

 private:
  std::string fOld;
};

// The exact bytes expected for a request when MakeResponder's settings are in place: members in a
// fixed order with no spaces.
const char* kReply =
    R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS2","mode":"udp","port":9110}})";

// Sets the identifier, the UDP mode and port 9110 that kReply carries, and returns its argument so
// it can be used inline.
TDiscoveryServer* MakeResponder(TDiscoveryServer& d) {
  d.DiscoveryId = "tavrodisplay";
  d.ServerModeReturned = slmUDP;
  d.ServerPortReturned = 9110;
  return &d;
}

TEST(DiscoveryRequest, WhichRequestsAreAnswered) {
  TComputerName name("POS2");
  TNetworkLoop loop(1);
  TDiscoveryServer d(loop);
  MakeResponder(d);
  // Only a single top-level object whose net_disc and mode match case for case is answered. Key
  // order, extra members, surrounding whitespace and leading or trailing control bytes do not
  // matter. Bad JSON, trailing text, nesting, invalid UTF-8 or a non-whitespace control byte
  // inside the object mean silence.
  struct {
    std::string request;
    bool answered;
  } cases[] = {
      {R"({"net_disc":"tavrodisplay","mode":"req"})", true},
      {R"({"mode":"req","net_disc":"tavrodisplay"})", true},
      {"  \t{\"net_disc\":\"tavrodisplay\",\"mode\":\"req\"}\r\n", true},
      {R"({"net_disc":"tavrodisplay","mode":"req","extra":[1,2]})", true},
      {R"({"net_disc":"TavroDisplay","mode":"req"})", false},
      {R"({"net_disc":"tavrodisplay","mode":"REQ"})", false},
      {R"({"net_disc":"tavrodisplay"})", false},
      {R"({"net_disc":"tavrodisplay","mode":"rsp"})", false},
      {kReply, false},
      {R"({"mode":"req","id":"tavrodisplay"})", false},
      {R"({"net_disc":"tavrodisplay","mode":"req")", false},
      {R"(x{"net_disc":"tavrodisplay","mode":"req"})", false},
      {R"({"net_disc":"tavrodisplay","mode":"req"} {})", false},
      {R"({"inner":{"net_disc":"tavrodisplay","mode":"req"}})", false},
      {"{\"net_disc\":\"tavrodisplay\",\"mode\":\"req\",\"x\":\"\xC3\"}", false},  // bad UTF-8
      {"", false},
      {std::string("\0\x01\xff", 3), false},
      // After the trimming exactly one JSON text must remain: a NUL and garbage after it, or
      // a NUL inside it, make it no request.
      {std::string(R"({"net_disc":"tavrodisplay","mode":"req"})") + std::string("\0garbage}", 9),
       false},
      {std::string(R"({"net_disc":"tavrodisplay","mode":"req"})") + std::string("\0{}", 3), false},
      {std::string(R"({"net_disc":"tavrodisplay",)") + std::string("\0", 1) + R"("mode":"req"})",
       false},
      {std::string(R"({"net_disc":"tavrodisplay","mode":"req"})") + std::string("\0", 1),
       true},  // trailing controls are trimmed
      {std::string("\x01 ") + R"({"net_disc":"tavrodisplay","mode":"req"})", true},
      {"{\"net_disc\":\"tavrodisplay\",\x01\"mode\":\"req\"}", false},
      {"{\"net_disc\":\"tavrodisplay\",\r\n\t\"mode\":\"req\"}", true},
  };
  for (auto& c : cases) {
    // An ignored request yields an empty string, not an exception.
    std::string reply = d.ProcessRequest(c.request);
    if (c.answered)
      EXPECT_EQ(reply, kReply) << c.request;
    else
      EXPECT_EQ(reply, "") << c.request;
  }
}

TEST(DiscoveryRequest, ReplyMembersFollowModeAndPort) {
  TComputerName name("POS2");
  TNetworkLoop loop(1);
  TDiscoveryServer d(loop);
  d.DiscoveryId = "tavrodisplay";
  const std::string req = R"({"net_disc":"tavrodisplay","mode":"req"})";
  // With mode and port left at their defaults, data carries host alone.
  EXPECT_EQ(d.ProcessRequest(req),
            R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS2"}})");
  d.ServerModeReturned = slmHTTP;
  d.ServerPortReturned = 443;
  // slmHTTP is spelled "http", and the port follows the mode member.
  EXPECT_EQ(
      d.ProcessRequest(req),
      R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS2","mode":"http","port":443}})");
  d.ServerModeReturned = slmTCP;
  EXPECT_NE(d.ProcessRequest(req).find(R"("mode":"tcp")"), std::string::npos);
}

// Only a request asking with "admin":1 learns the admin endpoint's port, as the last member;
// every other reply stays byte for byte as it was.
TEST(DiscoveryRequest, AdminPortOnlyForRequestsAskingForIt) {
  TComputerName name("POS2");
  TNetworkLoop loop(1);
  TDiscoveryServer d(loop);
  MakeResponder(d);
  const std::string withAdmin =
      R"({"net_disc":"tavrodisplay","ver":1,"mode":"rsp","data":{"host":"POS2","mode":"udp","port":9110,"admin":9111}})";
  // The admin member counts only as the JSON integer 1, in any position. A value of 0, a string,
  // true, a fraction or -1 leaves the reply unchanged, and so does an admin port of 0.
  struct {
    std::string request;
    uint16_t adminPort;
    std::string reply;
  } cases[] = {
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":1})", 9111, withAdmin},
      {R"({"admin":1,"net_disc":"tavrodisplay","mode":"req"})", 9111, withAdmin},
      {R"({"net_disc":"tavrodisplay","mode":"req"})", 9111, kReply},
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":1})", 0, kReply},  // none running
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":0})", 9111, kReply},
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":"1"})", 9111, kReply},
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":true})", 9111, kReply},
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":1.5})", 9111, kReply},
      {R"({"net_disc":"tavrodisplay","mode":"req","admin":-1})", 9111, kReply},
  };
  for (auto& c : cases) {
    d.AdminPortReturned = c.adminPort;
    EXPECT_EQ(d.ProcessRequest(c.request), c.reply) << c.request << " admin port " << c.adminPort;
  }
}

TEST(DiscoveryRequest, HostEscapesControlAndNonAsciiCharacters) {
  TComputerName name("Pokladna\xC4\x8C\n\t\"\\/");  // "PokladnaČ" LF TAB quote backslash slash
  TNetworkLoop loop(1);
  TDiscoveryServer d(loop);
  d.DiscoveryId = "tavrodisplay";
  std::string reply = d.ProcessRequest(R"({"net_disc":"tavrodisplay","mode":"req"})");
  EXPECT_NE(reply.find(R"("host":"Pokladna\u010c\u000a\u0009\"\\/")"), std::string::npos) << reply;
}

class DiscoverySocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = nettest::FreePort();
    ASSERT_NE(port, 0);
    MakeResponder(responder);
    responder.DiscoveryPort = port;
  }
  // True only when some datagram arrives within waitMs; tests expecting silence use the short
  // default, and those expecting a reply allow 3 seconds.
  bool Ask(const std::string& request, std::string& reply, int waitMs = 300) {
    client.send_to(asio::buffer(request), udp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    return nettest::ReceiveWithin(client, reply, waitMs);
  }

  // How the program answers: the reply is made by a job on the user-interface thread.
  void UiJob(std::function<void()> job, std::function<void(bool)> done) {
    // Counted when posted, not when run, so tests can see that a request has reached the queue
    // while the UI thread is still blocked.
    ++jobs;
    ui.Post([job = std::move(job), done = std::move(done)] {
      job();
      done(true);
    });
  }

  // Declaration order matters: the name is set before the responder exists, and loop and ui are
  // built before the responder that uses them and outlive it.
  TComputerName name{"POS2"};
  TNetworkLoop loop;
  TThreadUiDispatcher ui;
  std::atomic<int> jobs{0};
  TDiscoveryServer responder{loop,
                             [this](std::function<void()> job, std::function<void(bool)> done) {
                               UiJob(std::move(job), std::move(done));
                             }};
  uint16_t port = 0;
  asio::io_context ioc;
  udp::socket client{ioc, udp::endpoint(udp::v4(), 0)};
};

TEST_F(DiscoverySocketTest, AnswersRequestsFromItsPortAndIgnoresOthers) {
  responder.Start();
  ASSERT_TRUE(responder.Active());
  std::string reply;
  ASSERT_TRUE(Ask(R"({"net_disc":"tavrodisplay","mode":"req"})", reply, 3000));
  EXPECT_EQ(reply, kReply);
  EXPECT_FALSE(Ask(R"({"net_disc":"TavroDisplay","mode":"req"})", reply));
  EXPECT_FALSE(Ask(R"({"net_disc":"tavrodisplay","mode":"REQ"})", reply));
  EXPECT_FALSE(Ask(kReply, reply));
  // A request padded with 8,200 bytes is ignored even though its JSON is a valid request.
  std::string big =
      R"({"net_disc":"tavrodisplay","mode":"req","pad":")" + std::string(8200, 'a') + "\"}";
  EXPECT_FALSE(Ask(big, reply));
  ASSERT_TRUE(Ask(" {\"net_disc\":\"tavrodisplay\",\"mode\":\"req\"}\r\n", reply, 3000));
  EXPECT_EQ(reply, kReply);
  // Only the two answered requests are required to have passed through UiJob.
  EXPECT_GE(jobs.load(), 2);  // made on the user-interface thread
}

// The reply names the fields as the user-interface thread has them when it makes the reply.
TEST_F(DiscoverySocketTest, ReplyFollowsFieldsChangedOnTheUiThread) {
  responder.Start();
  // RunSync makes the change on the UI thread, the same thread that builds replies, so the next
  // reply must show it.
  ui.RunSync([this] {
    responder.ServerModeReturned = slmTCP;
    responder.ServerPortReturned = 9120;
  });
  std::string reply;
  ASSERT_TRUE(Ask(R"({"net_disc":"tavrodisplay","mode":"req"})", reply, 3000));
  EXPECT_NE(reply.find(R"("mode":"tcp","port":9120)"), std::string::npos) << reply;
}

// A stop while a request waits for a busy user-interface thread is prompt, and no reply is
// sent once it stopped.
TEST_F(DiscoverySocketTest, StopWhileTheUiThreadHoldsARequest) {
  responder.Start();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Blocks the UI thread until release is set, so the request's job waits behind it.
  ui.Post([released] { released.wait(); });  // the UI thread is busy
  client.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
                 udp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  // Once jobs is 1, the responder has received the request and handed it to the UI queue.
  ASSERT_TRUE(nettest::WaitFor([&] { return jobs.load() == 1; }));
  const auto t0 = std::chrono::steady_clock::now();
  responder.Stop();
  // Stop must not wait for the blocked UI thread to get round to the pending job.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(responder.Active());
  release.set_value();
  // Drain runs the held job; the test expects it to send nothing after Stop.
  ui.Drain();
  std::string reply;
  EXPECT_FALSE(nettest::ReceiveWithin(client, reply, 300));
}

// Freed while its job still waits in the user-interface queue: the job runs later and must
// not reach the freed responder (the address sanitizer sees it if it does).
TEST_F(DiscoverySocketTest, FreedWhileItsJobWaits) {
  auto local = std::make_unique<TDiscoveryServer>(
      loop, [this](std::function<void()> job, std::function<void(bool)> done) {
        UiJob(std::move(job), std::move(done));
      });
  MakeResponder(*local);
  local->DiscoveryPort = nettest::FreePort();
  local->Start();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ui.Post([released] { released.wait(); });
  client.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
                 udp::endpoint(asio::ip::make_address("127.0.0.1"), local->DiscoveryPort));
  ASSERT_TRUE(nettest::WaitFor([&] { return jobs.load() == 1; }));
  // Destroyed while its job sits queued behind the blocker; releasing the UI thread then runs that
  // job.
  local.reset();
  release.set_value();
  ui.Drain();
  std::string reply;
  EXPECT_FALSE(nettest::ReceiveWithin(client, reply, 200));
}

TEST_F(DiscoverySocketTest, ReplySourcePortIsTheDiscoveryPort) {
  responder.Start();
  client.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
                 udp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  char buf[1000];
  udp::endpoint from;
  std::atomic<bool> got{false};
  // receive_from blocks, so it runs on its own thread and the main thread bounds the wait.
  std::thread waiter([&] {
    client.receive_from(asio::buffer(buf), from);
    got = true;
  });
  bool ok = nettest::WaitFor([&] { return got.load(); }, std::chrono::seconds(3));
  if (!ok) client.close();  // frees the waiting thread
  waiter.join();
  ASSERT_TRUE(ok);
  // The reply leaves from the discovery port itself, not from some other socket.
  EXPECT_EQ(from.port(), port);
}

TEST_F(DiscoverySocketTest, StartErrorsAndRestart) {
  TDiscoveryServer noPort(loop);
  try {
    noPort.Start();
    FAIL() << "started without a port";
  } catch (const ENetBase& e) {
    EXPECT_STREQ(e.what(), "Discovery port not defined");
  }
  {
    // Holding the port makes the bind fail: Start lets the system error through and the responder
    // stays inactive.
    udp::socket holder(ioc, udp::endpoint(udp::v4(), port));
    EXPECT_THROW(responder.Start(), boost::system::system_error);
    EXPECT_FALSE(responder.Active());
  }
  responder.Start();
  responder.Start();  // already active: nothing
  responder.Stop();
  EXPECT_FALSE(responder.Active());
  std::string reply;
  // After Stop nothing answers; a later Start binds again and answers.
  EXPECT_FALSE(Ask(R"({"net_disc":"tavrodisplay","mode":"req"})", reply));
  responder.Start();
  EXPECT_TRUE(Ask(R"({"net_disc":"tavrodisplay","mode":"req"})", reply, 3000));
}

TEST_F(DiscoverySocketTest, StopStartLoopLeaksNothing) {
  responder.Start();
  responder.Stop();
  // The baseline is taken after one full cycle, so only growth over the next 100 cycles fails the
  // check.
  const int threads = nettest::ThreadCount();
  const int fds = nettest::OpenFdCount();
  for (int i = 0; i < 100; ++i) {
    responder.Start();
    responder.Stop();
  }
  EXPECT_TRUE(nettest::ThreadsAndFdsSettleTo(threads, fds));
}

}  // namespace
