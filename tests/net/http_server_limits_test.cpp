// The HTTPS server under pressure, with real sockets from several loopback addresses: slots
// given up by idle connections, the share of one address, the request-head deadline, throttled
// guessing of the access code and the budget of bodies in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "http_test_support.h"
#include "net/net_test_util.h"

using namespace httptest;

namespace {

// Holds the answers of requests until opened (the loop goes on meanwhile).
class TGate {
 public:
  void Hold(std::function<void()> release) {
    {
      std::lock_guard l(fLock);
      if (!fOpen) {
        fHeld.push_back(std::move(release));
        return;
      }
    }
    release();
  }
  void Open() {
    std::vector<std::function<void()>> held;
    {
      std::lock_guard l(fLock);
      fOpen = true;
      held.swap(fHeld);
    }
    for (auto& r : held) r();
  }
  int Waiting() {
    std::lock_guard l(fLock);
    return static_cast<int>(fHeld.size());
  }

 private:
  std::mutex fLock;
  bool fOpen = false;
  std::vector<std::function<void()>> fHeld;
};

class HttpLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSecurityFile = MakeSecurityFile(fDir, ServerPair());
    SetupDisplayServer(fSrv, fSecurityFile, fLog);
    // These tests send wrong codes in quick succession for other answers; the server-wide
    // guessing limit has tests of its own.
    fSrv.SCAuthThrottle.OverallMaxFailures = 0;
    fSrv.OnLog = fRecorder.Proc();
    fSrv.Timeouts.RequestHead = 30s;  // silence is dropped only where a test asks for it
  }
  void TearDown() override {
    fGate.Open();
    fSrv.TrySetSCServerActive(false);
  }
  void Start() {
    std::string err;
    ASSERT_TRUE(fSrv.SetSCServerActiveEx(true, false, err)) << err;
    fPort = fSrv.BoundPort();
  }
  // Requests with a body of at least `bytes` wait at the gate in the handler.
  void HoldBodiesFrom(size_t bytes) {
    fSrv.OnRequest = [this, bytes](THttpRequest rq, THttpAnswerFn answer) {
      if (rq.Body && rq.Body->size() >= bytes) {
        // Held off the loop, as the display holds requests until its UI thread takes them.
        fGate.Hold([answer] { answer(THttpAnswer::WithStatus(200)); });
        return;
      }
      answer(THttpAnswer::WithStatus(200));
    };
  }
  static http::request<http::string_body> Post(std::string_view token, std::string body) {
    http::request<http::string_body> req{http::verb::post, "/tavrodisplay/v2/", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::authorization, "Bearer " + std::string(token));
    req.set(http::field::content_type, "application/xml; charset=utf-8");
    req.body() = std::move(body);
    return req;
  }
  std::string Token() { return MakeBearerToken(kAccessCode); }

  TTempDir fDir;
  std::string fSecurityFile;
  THandlerLog fLog;
  nettest::TLogRecorder fRecorder;
  TGate fGate;
  TNetworkLoop fLoop;
  TSCServerHTTP fSrv{fLoop};
  uint16_t fPort = 0;
};

std::string Loopback(int n) {
  return "127.0.0." + std::to_string(n);
}

TEST_F(HttpLimitsTest, SilentConnectionsGiveTheirSlotsToNewOnes) {
  Start();
  asio::io_context ioc;
  std::vector<asio::ip::tcp::socket> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(SilentSocket(ioc, fPort, Loopback(2 + i)));
    ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == i + 1; }, 5s)) << i;
  }
  TTlsClient client;
  ASSERT_FALSE(client.Connect(fPort, 5s, "127.0.0.1"));
  EXPECT_EQ(client.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  // The oldest silent connection made room; the others keep theirs.
  EXPECT_TRUE(ClosedByPeer(silent[0], 3s));
  for (size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(ClosedByPeer(silent[i], 0ms)) << i;
  EXPECT_EQ(fSrv.ClientCount(), 10);
  EXPECT_TRUE(fRecorder.Contains("HTTPS refused 127.0.0.2: idle connection closed for a new one"))
      << fRecorder.All();
}

TEST_F(HttpLimitsTest, ConnectionsInARequestKeepTheirSlots) {
  HoldBodiesFrom(1);
  Start();
  std::vector<std::unique_ptr<TTlsClient>> busy;
  for (int i = 0; i < 10; ++i) {
    busy.push_back(std::make_unique<TTlsClient>());
    ASSERT_FALSE(busy.back()->Connect(fPort, 5s, Loopback(1 + i % 2))) << i;
    auto req = Post(Token(), "x");
    ASSERT_FALSE(busy.back()->Send(req)) << i;
  }
  ASSERT_TRUE(WaitFor([&] { return fGate.Waiting() == 10; }, 10s));
  TTlsClient eleventh;
  EXPECT_TRUE(eleventh.Connect(fPort, 5s, "127.0.0.3"));  // closed at once: no handshake
  EXPECT_TRUE(WaitFor(
      [&] {
        return fRecorder.Contains("HTTPS refused 127.0.0.3: every connection is in a request");
      },
      5s))
      << fRecorder.All();
  fGate.Open();
  for (auto& c : busy) {
    http::response<http::string_body> res;
    ASSERT_FALSE(c->Receive(res));
    EXPECT_EQ(res.result_int(), 200);
  }
}

TEST_F(HttpLimitsTest, OneAddressHoldsAtMostHalfTheSlots) {
  HoldBodiesFrom(1);
  Start();
  asio::io_context ioc;
  std::vector<asio::ip::tcp::socket> others, mine;
  for (int i = 0; i < 3; ++i) others.push_back(SilentSocket(ioc, fPort, "127.0.0.4"));
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 3; }, 5s));
  for (int i = 0; i < 6; ++i) {
    mine.push_back(SilentSocket(ioc, fPort, "127.0.0.3"));
    ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == std::min(3 + i + 1, 8); }, 5s)) << i;
  }
  // The sixth from .3 took the slot of .3's own oldest, though .4's are older still.
  EXPECT_TRUE(ClosedByPeer(mine[0], 3s));
  for (auto& s : others) EXPECT_FALSE(ClosedByPeer(s, 0ms));
  EXPECT_EQ(fSrv.ClientCount(), 8);
  others.clear();
  mine.clear();
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 0; }, 5s));

  // Five connections of one address in a request: a sixth from it is refused while slots are
  // free, and another address still gets in.
  std::vector<std::unique_ptr<TTlsClient>> busy;
  for (int i = 0; i < 5; ++i) {
    busy.push_back(std::make_unique<TTlsClient>());
    ASSERT_FALSE(busy.back()->Connect(fPort, 5s, "127.0.0.5"));
    auto req = Post(Token(), "x");
    ASSERT_FALSE(busy.back()->Send(req));
  }
  ASSERT_TRUE(WaitFor([&] { return fGate.Waiting() == 5; }, 10s));
  TTlsClient sixth;
  EXPECT_TRUE(sixth.Connect(fPort, 5s, "127.0.0.5"));
  TTlsClient other;
  EXPECT_FALSE(other.Connect(fPort, 5s, "127.0.0.6"));
  EXPECT_TRUE(
      fRecorder.Contains("HTTPS refused 127.0.0.5: address holds its share of the connections"))
      << fRecorder.All();
  fGate.Open();
}

TEST_F(HttpLimitsTest, RequestHeadDeadlineCountsFromTheAccept) {
  fSrv.Timeouts.RequestHead = 600ms;
  Start();
  asio::io_context ioc;
  auto silent = SilentSocket(ioc, fPort);
  EXPECT_FALSE(ClosedByPeer(silent, 200ms));
  EXPECT_TRUE(ClosedByPeer(silent, 5s));

  // Handshake at once, then a head that starts in time but completes only after the
  // deadline: dropped without an answer.
  TTlsClient late;
  ASSERT_FALSE(late.Connect(fPort));
  std::this_thread::sleep_for(400ms);
  boost::system::error_code ec;
  asio::write(late.Stream(), asio::buffer(std::string("POST /tavrodisplay/v2/ HTTP/1.1\r\n")), ec);
  std::this_thread::sleep_for(400ms);
  asio::write(late.Stream(), asio::buffer(std::string("Host: x\r\nContent-Length: 0\r\n\r\n")), ec);
  http::response<http::string_body> res;
  EXPECT_TRUE(late.Receive(res, 3s));  // an error: closed, no answer
  EXPECT_EQ(fLog.Calls(), 0);

  // After the first request a keep-alive connection may wait longer than the head deadline.
  TTlsClient kept;
  ASSERT_FALSE(kept.Connect(fPort));
  ASSERT_EQ(kept.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  std::this_thread::sleep_for(900ms);
  EXPECT_EQ(kept.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "b"), 200);
}

TEST_F(HttpLimitsTest, WrongAccessCodesThrottledPerAddressAndLogged) {
  fSrv.SCAuthThrottle.FirstBlock = 1s;
  Start();
  const std::string wrong = MakeBearerToken("999-111");
  // A refused request closes its connection (its body is not read): one connection each.
  auto from = [&](const std::string& address, std::string_view token,
                  http::response<http::string_body>* res = nullptr) {
    TTlsClient c;
    if (c.Connect(fPort, 5s, address)) return 0;
    return c.Request(http::verb::post, "/tavrodisplay/v2/", token, "x", res);
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(from("127.0.0.1", wrong), 401) << i;
  http::response<http::string_body> res;
  EXPECT_EQ(from("127.0.0.1", wrong, &res), 429);
  EXPECT_EQ(res[http::field::retry_after], "1");
  // Blocked means blocked: the right code from that address waits as well.
  EXPECT_EQ(from("127.0.0.1", Token()), 429);
  // Another address is not slowed down.
  EXPECT_EQ(from("127.0.0.2", Token()), 200);
  EXPECT_EQ(fLog.Calls(), 1);

  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(from("127.0.0.1", Token()), 200);

  // Each reason once per address, at level 3 (error number 0); never the token.
  struct TReasonCase {
    std::string authorization;
    const char* reason;
  };
  const TReasonCase cases[] = {
      {"Basic dXNlcjpwYXNz", "authorization scheme not Bearer"},
      {"Bearer not-a-token", "token not readable"},
      {"", "no credentials"},
  };
  for (const auto& c : cases) {
    TTlsClient third;
    ASSERT_FALSE(third.Connect(fPort, 5s, "127.0.0.3"));
    auto req = Post("", "x");
    req.erase(http::field::authorization);
    if (!c.authorization.empty()) req.set(http::field::authorization, c.authorization);
    ASSERT_FALSE(third.Send(req));
    http::response<http::string_body> r;
    ASSERT_FALSE(third.Receive(r));
    EXPECT_EQ(r.result_int(), 401) << c.reason;
    EXPECT_TRUE(fRecorder.Contains("HTTPS refused 127.0.0.3: " + std::string(c.reason), 0))
        << fRecorder.All();
  }
  const std::string log = fRecorder.All();
  EXPECT_EQ(fRecorder.Count("HTTPS refused 127.0.0.1: wrong access code"), 1u) << log;
  EXPECT_TRUE(
      fRecorder.Contains("HTTPS refused 127.0.0.1: too many wrong access codes, answered 429", 0))
      << log;
  EXPECT_EQ(log.find(wrong), std::string::npos);
  EXPECT_EQ(log.find("dXNlcjpwYXNz"), std::string::npos);
  EXPECT_EQ(log.find("not-a-token"), std::string::npos);
}

TEST_F(HttpLimitsTest, BodiesOverTheBudgetGet503) {
  constexpr size_t kMiB = 1024 * 1024;
  fSrv.SCBodyBudget = 3 * kMiB;
  HoldBodiesFrom(kMiB);
  Start();
  TTlsClient holder;
  ASSERT_FALSE(holder.Connect(fPort));
  auto big = Post(Token(), std::string(2 * kMiB, 'a'));
  ASSERT_FALSE(holder.Send(big));
  ASSERT_TRUE(WaitFor([&] { return fGate.Waiting() == 1; }, 10s));
  EXPECT_EQ(fSrv.BodyBytesInFlight(), static_cast<int64_t>(2 * kMiB));

  // A second large body does not fit: 503 with Retry-After, and the connection closes.
  TTlsClient second;
  ASSERT_FALSE(second.Connect(fPort));
  http::response<http::string_body> res;
  EXPECT_EQ(second.Request(http::verb::post, "/tavrodisplay/v2/", Token(),
                           std::string(2 * kMiB, 'b'), &res),
            503);
  EXPECT_EQ(res[http::field::retry_after], "1");
  EXPECT_FALSE(res.keep_alive());
  // A chunked body is counted as it grows.
  WriteText(fDir.File("chunked.xml"), std::string(5 * kMiB, 'c'));
  auto r = Curl(fPort, "/tavrodisplay/v2/",
                BearerHeader(Token()) +
                    " -H 'Content-Type: application/xml; charset=utf-8'"
                    " -H 'Transfer-Encoding: chunked' --data-binary @" +
                    fDir.File("chunked.xml"));
  EXPECT_EQ(r.status, 503);
  // A small one still fits.
  TTlsClient small;
  ASSERT_FALSE(small.Connect(fPort));
  EXPECT_EQ(small.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "small"), 200);

  fGate.Open();
  http::response<http::string_body> first;
  ASSERT_FALSE(holder.Receive(first));
  EXPECT_EQ(first.result_int(), 200);
  EXPECT_TRUE(WaitFor([&] { return fSrv.BodyBytesInFlight() == 0; }, 5s));
  EXPECT_TRUE(fRecorder.Contains(
      "HTTPS refused 127.0.0.1: bodies in progress over the memory budget, answered 503"))
      << fRecorder.All();
}

// A flood of requests without any credentials is no cheaper than guessing: it is throttled
// like wrong codes, while a register elsewhere keeps working.
TEST_F(HttpLimitsTest, RequestsWithoutCredentialsAreThrottledLikeWrongCodes) {
  Start();
  std::vector<int> statuses;
  for (int i = 0; i < 7; ++i) {
    TTlsClient flood;  // a refusal closes the connection (its body is not read)
    statuses.push_back(flood.Connect(fPort, 5s, "127.0.0.6")
                           ? -1
                           : flood.Request(http::verb::post, "/tavrodisplay/v2/", "", "x"));
  }
  EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, 429, 429}));
  TTlsClient reg;
  ASSERT_FALSE(reg.Connect(fPort, 5s, "127.0.0.1"));
  EXPECT_EQ(reg.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
}

// A peer that does not read its answer holds no slot as busy: it is idle since the write
// began (a newcomer may take its slot), and the write ends at its short deadline.
// Time for the server to build a 16 MiB answer and begin writing it; sanitizer builds are slow.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kAnswerBuilt = 4s;
#else
constexpr auto kAnswerBuilt = 1s;
#endif

TEST_F(HttpLimitsTest, AConnectionWritingToAPeerThatDoesNotReadIsIdle) {
  fSrv.SetSCMaxConnections(2);
  fSrv.Timeouts.Write = kAnswerBuilt + 2s;
  // Nobody becomes a known register here, whose slot only another register could take.
  fSrv.SCServerHTTPOpts.Exclude(scshoAuthentificate);
  // An answer far larger than the socket buffers of both ends.
  std::atomic<int> answered{0};
  fSrv.OnRequest = [&answered](THttpRequest, THttpAnswerFn answer) {
    ++answered;
    THttpAnswer a = THttpAnswer::WithStatus(200);
    a.Body.assign(16u << 20, 'w');
    answer(std::move(a));
  };
  Start();
  // The handler uses `answered`: the server stops before it goes, also on a failure.
  struct TStopFirst {
    TSCServerHTTP& srv;
    ~TStopFirst() { srv.TrySetSCServerActive(false); }
  } stopFirst{fSrv};
  TTlsClient stuck;
  ASSERT_FALSE(stuck.Connect(fPort, 5s, "127.0.0.2"));
  auto req = Post(Token(), "x");
  ASSERT_FALSE(stuck.Send(req));
  ASSERT_TRUE(WaitFor([&] { return answered.load() == 1; }, 5s));
  std::this_thread::sleep_for(kAnswerBuilt);  // its answer is being written, and never read
  TTlsClient idle;
  ASSERT_FALSE(idle.Connect(fPort, 5s, "127.0.0.3"));
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 2; }, 5s));
  TTlsClient newcomer;
  ASSERT_FALSE(newcomer.Connect(fPort, 5s, "127.0.0.4"));
  EXPECT_TRUE(WaitFor(
      [&] {
        return fRecorder.Contains("HTTPS refused 127.0.0.2: idle connection closed for a new one");
      },
      3s))
      << fRecorder.All();
  EXPECT_FALSE(fRecorder.Contains("HTTPS refused 127.0.0.3:")) << fRecorder.All();
  EXPECT_EQ(fSrv.ClientCount(), 2);

  // Without a newcomer, the write's deadline ends such a connection.
  TTlsClient stuck2;
  ASSERT_FALSE(stuck2.Connect(fPort, 5s, "127.0.0.5"));  // takes 127.0.0.3's slot
  auto req2 = Post(Token(), "y");
  ASSERT_FALSE(stuck2.Send(req2));
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 2; }, 3s));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return fSrv.ClientCount() <= 1; }, kAnswerBuilt + 8s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kAnswerBuilt + 6s);
}

// Every slot is held by a request waiting for the handler, and a newcomer asks for one. A
// known register takes the slot of the peer that is no known register and has been in its
// request longest (closed unanswered); anybody else is refused, and an active request of a
// known register is never given up. Known here: 127.0.0.1 and 127.0.0.5.
TEST_F(HttpLimitsTest, AKnownRegisterTakesTheSlotOfAStrangerEvenInARequest) {
  struct TCase {
    const char* name;
    std::vector<int> busy;  // loopback hosts holding the two slots, the first the oldest
    int newcomer;
    int closed;  // index into busy of the request given up; -1: the newcomer is refused
  };
  const TCase cases[] = {
      {"register, strangers busy", {2, 3}, 1, 0},
      {"register, a register and a stranger busy", {5, 6}, 1, 1},
      {"stranger, strangers busy", {7, 8}, 4, -1},
      {"register, registers busy", {1, 5}, 1, -1},
      {"register, its own and another register busy", {5, 1}, 1, -1},
  };
  // Nobody proves a code here: whether a peer is known is set per case, and a request of a
  // stranger can wait in the handler as long as a register's.
  fSrv.SCServerHTTPOpts.Exclude(scshoAuthentificate);
  fSrv.SetSCMaxConnections(2);
  fSrv.SCMaxConnectionsPerPeer = 0;
  auto gate = std::make_shared<TGate>();
  fSrv.OnRequest = [&gate](THttpRequest rq, THttpAnswerFn answer) {
    if (rq.Body && !rq.Body->empty()) {
      gate->Hold([answer] { answer(THttpAnswer::WithStatus(200)); });
      return;
    }
    answer(THttpAnswer::WithStatus(200));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fSrv.SCKnownPeers = std::make_shared<TKnownPeers>();
    fSrv.SCKnownPeers->Remember("127.0.0.1");
    fSrv.SCKnownPeers->Remember("127.0.0.5");
    gate = std::make_shared<TGate>();
    Start();
    std::vector<std::unique_ptr<TTlsClient>> busy;
    for (int host : c.busy) {
      busy.push_back(std::make_unique<TTlsClient>());
      ASSERT_FALSE(busy.back()->Connect(fPort, 5s, Loopback(host)));
      auto req = Post("", "held");
      ASSERT_FALSE(busy.back()->Send(req));
      const auto held = static_cast<int>(busy.size());
      ASSERT_TRUE(WaitFor([&] { return gate->Waiting() == held; }, 5s));
    }
    TTlsClient newcomer;
    const bool admitted = !newcomer.Connect(fPort, 5s, Loopback(c.newcomer));
    EXPECT_EQ(admitted, c.closed >= 0);
    if (admitted) {
      EXPECT_EQ(newcomer.Request(http::verb::post, "/tavrodisplay/v2/", "", "", nullptr, 5s), 200);
      // Each stranger's address occurs in one case only (refusals are logged once a minute).
      EXPECT_TRUE(fRecorder.Contains("HTTPS refused " + Loopback(c.busy[c.closed]) +
                                     ": connection in a request closed for a known register"))
          << fRecorder.All();
    }
    gate->Open();
    for (size_t i = 0; i < busy.size(); ++i) {
      http::response<http::string_body> res;
      const bool answered = !busy[i]->Receive(res, 5s);
      EXPECT_EQ(answered, static_cast<int>(i) != c.closed) << "busy " << i;
      if (answered) {
        EXPECT_EQ(res.result_int(), 200) << "busy " << i;
      }
    }
    fSrv.TrySetSCServerActive(false);
  }
}

// A register (127.0.0.1, known once it has posted) keeps posting, on its kept-alive
// connection and on fresh ones, while other addresses attack the slots; every post must be
// answered 200. Bounded: the attack lasts kAttackTime, every loop has a count bound.
class HttpRegisterUnderAttackTest : public HttpLimitsTest {
 protected:
  static constexpr auto kAttackTime = 4s;

  void SetUp() override {
    HttpLimitsTest::SetUp();
    fSrv.SCAuthThrottle = THttpAuthThrottle::TPolicy{};  // the display's limits, overall too
  }

  // Posts until the attack ends; returns {posts, failures}.
  std::pair<int, int> RegisterPostsUntil(std::chrono::steady_clock::time_point end) {
    TTlsClient kept;
    int posts = 0, failures = 0;
    if (kept.Connect(fPort, 5s, "127.0.0.1")) return {0, 1};
    for (int i = 0; i < 400 && std::chrono::steady_clock::now() < end; ++i) {
      int status;
      if (i % 4 == 3) {  // now and then on a new connection, as a register after a restart
        TTlsClient fresh;
        status = fresh.Connect(fPort, 5s, "127.0.0.1")
                     ? 0
                     : fresh.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "sale",
                                     nullptr, 5s);
      } else {
        status = kept.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "sale", nullptr, 5s);
      }
      ++posts;
      if (status != 200) {
        ++failures;
        ADD_FAILURE() << "post " << i << " answered " << status;
      }
      std::this_thread::sleep_for(40ms);
    }
    return {posts, failures};
  }

  static void Attack(std::vector<std::thread>& attackers, std::function<void(int)> attacker,
                     int count) {
    for (int a = 0; a < count; ++a) attackers.emplace_back([attacker, a] { attacker(a); });
  }
};

TEST_F(HttpRegisterUnderAttackTest, PipelinedUnreadRefusalsDoNotTakeItsSlots) {
  Start();
  {
    TTlsClient first;  // the register proves its code before the attack
    ASSERT_FALSE(first.Connect(fPort, 5s, "127.0.0.1"));
    ASSERT_EQ(first.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "hello"), 200);
  }
  // Requests without credentials, thousands at once, whose answers are never read.
  std::string batch;
  for (int i = 0; i < 2000; ++i)
    batch += "POST /tavrodisplay/v2/ HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
  std::atomic<int> attackConnections{0};
  const auto end = std::chrono::steady_clock::now() + kAttackTime;
  std::vector<std::thread> attackers;
  // Three connections from each of 127.0.0.2-4: more than the free slots.
  Attack(
      attackers,
      [&](int a) {
        const std::string from = Loopback(2 + a % 3);
        for (int c = 0; c < 50 && std::chrono::steady_clock::now() < end; ++c) {
          TTlsClient attacker;
          if (attacker.Connect(fPort, 2s, from)) continue;
          ++attackConnections;
          // Writes until the server stops taking requests (it is stuck writing answers
          // nobody reads) or closes the connection.
          for (int w = 0; w < 20 && std::chrono::steady_clock::now() < end; ++w)
            if (attacker.Write(batch, 1500ms)) break;
        }
      },
      9);
  std::this_thread::sleep_for(300ms);  // the attack has taken the free slots
  auto [posts, failures] = RegisterPostsUntil(end);
  for (auto& t : attackers) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GE(posts, 10);
  EXPECT_GE(attackConnections.load(), 9);
  // Which attacker met the throttle first depends on timing; one was refused for this.
  EXPECT_TRUE(fRecorder.Contains("HTTPS refused 127.0.0.2: no credentials") ||
              fRecorder.Contains("HTTPS refused 127.0.0.3: no credentials") ||
              fRecorder.Contains("HTTPS refused 127.0.0.4: no credentials"))
      << fRecorder.All();
}

TEST_F(HttpRegisterUnderAttackTest, HandshakeFloodDoesNotTakeItsSlots) {
  Start();
  {
    TTlsClient first;
    ASSERT_FALSE(first.Connect(fPort, 5s, "127.0.0.1"));
    ASSERT_EQ(first.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "hello"), 200);
  }
  std::atomic<int> handshakes{0};
  const auto end = std::chrono::steady_clock::now() + kAttackTime;
  std::vector<std::thread> attackers;
  // Each flooder keeps its last connection open: the slots stay full of fresh handshakes.
  Attack(
      attackers,
      [&](int a) {
        std::unique_ptr<TTlsClient> held;
        for (int c = 0; c < 500 && std::chrono::steady_clock::now() < end; ++c) {
          auto next = std::make_unique<TTlsClient>();
          if (!next->Connect(fPort, 2s, Loopback(10 + (a * 500 + c) % 200))) ++handshakes;
          held = std::move(next);
        }
      },
      6);
  std::this_thread::sleep_for(300ms);
  auto [posts, failures] = RegisterPostsUntil(end);
  for (auto& t : attackers) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GE(posts, 10);
  EXPECT_GE(handshakes.load(), 50);
}

}  // namespace
