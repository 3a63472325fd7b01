// The HTTPS endpoint server against real TLS clients on loopback: curl as a child process
// and an in-process Beast client.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "http_test_support.h"
#include "infra/secure/secured_text.h"
#include "infra/ui_dispatcher.h"
#include "net/net_test_util.h"

using namespace httptest;

namespace {

// Freed bodies go back to the system before a memory figure is taken.
void GiveMemoryBackForTest() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSecurityFile = MakeSecurityFile(fDir, ServerPair());
    SetupDisplayServer(fSrv, fSecurityFile, fLog);
    // These tests send wrong codes in quick succession for other answers; the server-wide
    // guessing limit has tests of its own.
    fSrv.SCAuthThrottle.OverallMaxFailures = 0;
  }
  void Start() {
    std::string err;
    ASSERT_TRUE(fSrv.SetSCServerActiveEx(true, false, err)) << err;
    fPort = fSrv.BoundPort();
    ASSERT_NE(fPort, 0);
  }
  std::string Token() { return MakeBearerToken(kAccessCode); }

  TTempDir fDir;
  std::string fSecurityFile;
  THandlerLog fLog;
  TNetworkLoop fLoop;
  TSCServerHTTP fSrv{fLoop};
  uint16_t fPort = 0;
};

struct TPathCase {
  const char* path;
  int status;
  bool reachesHandler;
};

TEST_F(HttpServerTest, EndpointPathsExactMode) {
  Start();
  const TPathCase cases[] = {
      {"/tavrodisplay/v2/", 200, true},
      {"/tavrodisplay/v2", 200, true},
      {"/TAVRODISPLAY/V2/", 200, true},
      {"/tavrodisplay/v2?x=1", 200, true},
      {"/tavrodisplay/v2/extra", 404, false},
      {"/tavrodisplay/", 404, false},
      {"/other", 404, false},
  };
  const std::string auth = BearerHeader(Token());
  for (const auto& c : cases) {
    const int before = fLog.Calls();
    auto r = Curl(fPort, c.path,
                  auth + " -H 'Content-Type: application/xml; charset=utf-8' --data-binary x");
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(fLog.Calls() - before, c.reachesHandler ? 1 : 0) << c.path;
  }
  std::lock_guard l(fLog.lock);
  EXPECT_EQ(fLog.lastDocument, "/tavrodisplay/v2");  // the query is not part of the document
  EXPECT_EQ(fLog.lastContentType, "application/xml; charset=utf-8");  // the app's to judge
  ASSERT_TRUE(fLog.lastBody.has_value());
  EXPECT_EQ(*fLog.lastBody, "x");
}

TEST_F(HttpServerTest, PrefixModeReachesHandlerBelowEndpoint) {
  fSrv.SetEndpointMode(emPrefix);
  Start();
  auto r = Curl(fPort, "/tavrodisplay/v2/extra", BearerHeader(Token()) + " --data-binary x");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(fLog.Calls(), 1);
  EXPECT_EQ(Curl(fPort, "/tavrodisplay/v3/", BearerHeader(Token()) + " --data-binary x").status,
            404);
}

TEST_F(HttpServerTest, MethodAndRootAnswers) {
  Start();
  auto r = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()));  // GET
  EXPECT_EQ(r.status, 405);
  EXPECT_NE(r.headers.find("Allow: POST\r\n"), std::string::npos) << r.headers;

  // A method the server does not know is not allowed either.
  r = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " -X PROPFIND");
  EXPECT_EQ(r.status, 405);
  EXPECT_NE(r.headers.find("Allow: POST\r\n"), std::string::npos) << r.headers;

  r = Curl(fPort, "/", BearerHeader(Token()));
  EXPECT_EQ(r.status, 200);
  r = Curl(fPort, "/?a=b", BearerHeader(Token()));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(fLog.Calls(), 0);
}

TEST_F(HttpServerTest, AllowHeaderListsMethodsInFixedOrder) {
  fSrv.SCAllowedCommands = {hcPATCH, hcPOST, hcHEAD, hcOPTION};
  Start();
  auto r = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " -X DELETE");
  EXPECT_EQ(r.status, 405);
  EXPECT_NE(r.headers.find("Allow: HEAD, POST, OPTIONS, PATCH\r\n"), std::string::npos)
      << r.headers;
}

TEST_F(HttpServerTest, CredentialsRefused) {
  fSrv.SCAuthThrottle.MaxFailures = 100;  // throttling has tests of its own
  Start();
  const std::string other = SecuredTextEncode(BearerTokenText("999-999"));
  const std::string cases[] = {
      "",  // no Authorization header
      "-H " + ShellQuote("Authorization: bearer " + Token()),
      "-H " + ShellQuote("Authorization: BEARER " + Token()),
      BearerHeader(other),
      BearerHeader("not-a-token"),
      "-H 'Authorization: Bearer'",
      "-u user:" + ShellQuote(std::string(kAccessCode)),  // Basic
  };
  for (const auto& extra : cases) {
    auto r = Curl(fPort, "/tavrodisplay/v2/", extra + " --data-binary x");
    EXPECT_EQ(r.status, 401) << extra;
    // Also the root answer needs credentials.
    EXPECT_EQ(Curl(fPort, "/", extra).status, 401) << extra;
  }
  EXPECT_EQ(fLog.Calls(), 0);
}

TEST_F(HttpServerTest, TokenAcceptedWhateverSaltAndLetterCase) {
  Start();
  // Two encodings of the same text differ (random salt) and both pass.
  const std::string t1 = Token(), t2 = Token();
  ASSERT_NE(t1, t2);
  const std::string upper = SecuredTextEncode("LMDPNZFIYRUH=" + std::string(kAccessCode));
  for (const auto& t : {t1, t2, upper}) {
    EXPECT_EQ(Curl(fPort, "/tavrodisplay/v2/", BearerHeader(t) + " --data-binary x").status, 200);
  }
  EXPECT_EQ(fLog.Calls(), 3);
}

TEST_F(HttpServerTest, TokenListModes) {
  fSrv.SCProcessAuthTokenHash(BearerTokenText("111-111"), alvmAdd);
  EXPECT_EQ(fSrv.AuthTokenCount(), 2u);
  Start();
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(MakeBearerToken("111-111"))).status, 200);
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, 200);
  // Deleting matches by the decoded text, not by a fresh (differently salted) encoding.
  fSrv.SCProcessAuthTokenHash(BearerTokenText("111-111"), alvmDelete);
  EXPECT_EQ(fSrv.AuthTokenCount(), 1u);
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(MakeBearerToken("111-111"))).status, 401);
  fSrv.SCProcessAuthTokenHash(BearerTokenText("222-222"), alvmClearAndSet);
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, 401);
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(MakeBearerToken("222-222"))).status, 200);
}

// A display with its own SecuredTextKey takes tokens made with that key only.
TEST_F(HttpServerTest, TokensUnderTheDisplaysKey) {
  constexpr uint32_t kKey = 0x0BADF00D;
  fSrv.SetSecuredTextKey(kKey);
  fSrv.SCProcessAuthTokenHash(BearerTokenText(kAccessCode), alvmClearAndSet);
  Start();
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(MakeBearerToken(kAccessCode, kKey))).status, 200);
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, 401);
}

TEST_F(HttpServerTest, BodyLimitFromDeclaredLength) {
  Start();
  const std::string big = fDir.File("big.bin");
  {
    std::ofstream out(big, std::ios::binary);
    std::string block(1 << 20, 'a');
    for (int i = 0; i < 32; ++i) out << block;
    out << 'b';  // 33554433 bytes
  }
  ASSERT_EQ(fs::file_size(big), 33554433u);
  auto r = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary @" + big);
  EXPECT_EQ(r.status, 413);
  // Without "Expect: 100-continue" the client sends the body regardless; still 413.
  r = Curl(fPort, "/tavrodisplay/v2/",
           BearerHeader(Token()) + " -H 'Expect:' --data-binary @" + big);
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(fLog.Calls(), 0);
}

// 32 MiB through TLS: bounds wide enough for the sanitizer builds, where it takes many seconds.
constexpr auto kBigBodyTime = 90s;

TEST_F(HttpServerTest, BodyOfExactlyTheLimitIsAccepted) {
  fSrv.Timeouts.Body = kBigBodyTime;
  Start();
  TTlsClient c;
  ASSERT_FALSE(c.Connect(fPort));
  EXPECT_EQ(
      c.Request(http::verb::post, "/tavrodisplay/v2/", Token(),
                std::string(static_cast<size_t>(kHttpMaxBodySize), 'z'), nullptr, kBigBodyTime),
      200);
  std::lock_guard l(fLog.lock);
  ASSERT_TRUE(fLog.lastBody.has_value());
  EXPECT_EQ(fLog.lastBody->size(), static_cast<size_t>(kHttpMaxBodySize));
}

TEST_F(HttpServerTest, ChunkedBodyCutOffAtTheLimit) {
  fSrv.Timeouts.Body = kBigBodyTime;
  Start();
  TTlsClient c;
  ASSERT_FALSE(c.Connect(fPort));
  http::request<http::string_body> req{http::verb::post, "/tavrodisplay/v2/", 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::authorization, "Bearer " + Token());
  req.chunked(true);
  // Head first, then chunks until the server answers: it must not wait for the end.
  http::request_serializer<http::string_body> sr{req};
  boost::system::error_code ec;
  http::write_header(c.Stream(), sr, ec);
  ASSERT_FALSE(ec);
  const std::string chunk(1 << 20, 'c');
  const std::string framed = "100000\r\n" + chunk + "\r\n";
  for (int i = 0; i < 33 && !ec; ++i) asio::write(c.Stream(), asio::buffer(framed), ec);
  http::response<http::string_body> res;
  ASSERT_FALSE(c.Receive(res, kBigBodyTime));
  EXPECT_EQ(res.result_int(), 413);
  EXPECT_EQ(fLog.Calls(), 0);
}

long SelfRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A body of a declared length is read into one buffer of its final size: the server's memory
// grows by little more than the bodies it holds, one and two at once. (A chunked body's growth
// is checked on the body type: freed steps stay with the allocator as it sees fit.)
// Figures: growth while the handler holds the bodies below 1.25 times their size.
TEST_F(HttpServerTest, BodiesCostAboutTheirOwnSize) {
  fSrv.Timeouts.Body = kBigBodyTime;
  std::mutex lock;
  std::vector<std::string> held;
  std::vector<THttpAnswerFn> waiting;
  size_t expected = 1;
  long rssWithBodies = 0;
  fSrv.OnRequest = [&](THttpRequest rq, THttpAnswerFn answer) {
    std::vector<THttpAnswerFn> release;
    {
      std::lock_guard l(lock);
      held.push_back(rq.Body ? std::move(*rq.Body) : std::string());
      rq.Body.reset();
      waiting.push_back(std::move(answer));
      if (held.size() < expected) return;
      rssWithBodies = SelfRssKb();
      held.clear();
      release.swap(waiting);
    }
    for (auto& a : release) a(THttpAnswer::WithStatus(200));
  };
  Start();
  // The handler uses the locals above: the server stops before they go, also on a failure.
  struct TStopFirst {
    TSCServerHTTP& srv;
    ~TStopFirst() { srv.TrySetSCServerActive(false); }
  } stopFirst{fSrv};
  const std::string body = fDir.File("body32.xml");
  WriteText(body, std::string(static_cast<size_t>(kHttpMaxBodySize), 'b'));
  const std::string post = BearerHeader(Token()) +
                           " -H 'Content-Type: application/xml; charset=utf-8' --data-binary @" +
                           body;
  struct TCase {
    const char* name;
    int parallel;
  };
  const TCase cases[] = {
      {"one", 1},
      {"two at once", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard l(lock);
      expected = static_cast<size_t>(c.parallel);
      rssWithBodies = 0;
    }
    GiveMemoryBackForTest();
    const long before = SelfRssKb();
    std::vector<std::thread> clients;
    std::vector<int> statuses(static_cast<size_t>(c.parallel));
    for (int i = 0; i < c.parallel; ++i)
      clients.emplace_back([&, i] {
        statuses[static_cast<size_t>(i)] = Curl(fPort, "/tavrodisplay/v2/", post).status;
      });
    for (auto& t : clients) t.join();
    for (int st : statuses) EXPECT_EQ(st, 200);
    long withBodies = 0;
    {
      std::lock_guard l(lock);
      withBodies = rssWithBodies;
    }
    const long growthKb = withBodies - before;
    RecordProperty(std::string("rss_growth_kib_") + (c.parallel == 2 ? "two" : "one"),
                   std::to_string(growthKb));
    const long boundKb = c.parallel * (kHttpMaxBodySize / 1024) * 5 / 4;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' quarantine and shadow memory would be measured, not the server.
    (void)growthKb;
    (void)boundKb;
#else
    EXPECT_LT(growthKb, boundKb) << "KiB before " << before << ", with the bodies " << withBodies;
#endif
  }
}

TEST_F(HttpServerTest, ContinueAnswerForLargeBody) {
  Start();
  const std::string body = fDir.File("two_mb.bin");
  WriteText(body, std::string(2 << 20, 'q'));
  // curl sends "Expect: 100-continue" for bodies this size and waits for the interim answer.
  auto r = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary @" + body);
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.headers.find("100 Continue"), std::string::npos);
  std::lock_guard l(fLog.lock);
  ASSERT_TRUE(fLog.lastBody.has_value());
  EXPECT_EQ(fLog.lastBody->size(), size_t{2 << 20});
}

TEST_F(HttpServerTest, EndpointChangeRefusedWhileActive) {
  Start();
  EXPECT_THROW(fSrv.SetHttpEndPoint("/other/"), EHttpInvalidOperation);
  EXPECT_THROW(fSrv.SetEndpointMode(emPrefix), EHttpInvalidOperation);
  EXPECT_EQ(fSrv.HttpEndPoint(), "tavrodisplay\\v2\\");
  EXPECT_EQ(fSrv.EndpointMode(), emExact);
  EXPECT_EQ(Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary x").status,
            200);
  ASSERT_TRUE(fSrv.TrySetSCServerActive(false));
  fSrv.SetHttpEndPoint("/other/");
  EXPECT_EQ(fSrv.HttpEndPoint(), "/other/");
}

TEST_F(HttpServerTest, AllowedClients) {
  struct TCase {
    std::vector<std::string> list;
    bool compulsory;
    int status;
  };
  const TCase cases[] = {
      {{}, false, 200},           {{}, true, 403},
      {{"10.1.2.3"}, false, 403}, {{"10.1.2.3", " 127.0.0.1 "}, false, 200},
      {{"*"}, true, 200},
  };
  for (const auto& c : cases) {
    fSrv.SetAllowedClients(c.list);
    if (c.compulsory)
      fSrv.SCServerHTTPOpts.Include(scshoClientsAllowedCompulsory);
    else
      fSrv.SCServerHTTPOpts.Exclude(scshoClientsAllowedCompulsory);
    Start();
    EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, c.status);
    ASSERT_TRUE(fSrv.TrySetSCServerActive(false));
  }
}

TEST_F(HttpServerTest, HandlerErrorGives500AndLogLines) {
  nettest::TLogRecorder rec;
  fSrv.OnLog = rec.Proc();
  fSrv.SCServerHTTPOpts.Include(scshoLogReqRespBase);
  fSrv.OnRequest = [](THttpRequest, THttpAnswerFn) { throw std::runtime_error("handler broke"); };
  Start();
  const std::string token = Token();
  EXPECT_EQ(Curl(fPort, "/tavrodisplay/v2/", BearerHeader(token) + " --data-binary x").status, 500);
  EXPECT_TRUE(rec.Contains("SCServer fr:127.0.0.1 req: POST /tavrodisplay/v2/"));
  EXPECT_TRUE(rec.Contains("SCServer to:127.0.0.1 rsp: 500 Internal Server Error (handler broke)"));
  EXPECT_FALSE(rec.Contains(token));  // tokens never reach the log
}

TEST_F(HttpServerTest, KeepAliveReusesOneConnection) {
  Start();
  const std::string url = "https://127.0.0.1:" + std::to_string(fPort) + "/tavrodisplay/v2/";
  std::string cmd = "curl -sk --max-time 20 -o /dev/null -o /dev/null -o /dev/null " +
                    BearerHeader(Token()) +
                    " --data-binary x -w '%{http_code} %{num_connects}\\n' " + ShellQuote(url) +
                    " " + ShellQuote(url) + " " + ShellQuote(url);
  EXPECT_EQ(RunCommand(cmd), "200 1\n200 0\n200 0\n");
  EXPECT_EQ(fLog.Calls(), 3);

  TTlsClient c;
  ASSERT_FALSE(c.Connect(fPort));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(c.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "abc"), 200);
  // curl's connection may still be on its way out when the client above is served.
  EXPECT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 1; }, 2s));
}

TEST_F(HttpServerTest, WithoutKeepAliveEachAnswerCloses) {
  fSrv.SCServerHTTPOpts.Exclude(scshoKeepAlive);
  Start();
  TTlsClient c;
  ASSERT_FALSE(c.Connect(fPort));
  http::response<http::string_body> res;
  EXPECT_EQ(c.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "abc", &res), 200);
  EXPECT_FALSE(res.keep_alive());
  EXPECT_TRUE(c.WaitClosed(5s));
}

TEST_F(HttpServerTest, ConnectionLimitGivesTheOldestIdleSlotToTheEleventh) {
  Start();
  std::vector<std::unique_ptr<TTlsClient>> clients;
  for (int i = 0; i < 10; ++i) {  // two addresses: one may hold only half of the slots
    clients.push_back(std::make_unique<TTlsClient>());
    ASSERT_FALSE(clients.back()->Connect(fPort, 5s, i % 2 ? "127.0.0.2" : "127.0.0.1")) << i;
    ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == i + 1; }, 5s)) << i;
  }
  TTlsClient eleventh;
  ASSERT_FALSE(eleventh.Connect(fPort, 5s, "127.0.0.3"));
  EXPECT_EQ(eleventh.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  EXPECT_TRUE(clients[0]->WaitClosed(5s));  // idle longest
  EXPECT_EQ(fSrv.ClientCount(), 10);
  // The other nine still work.
  EXPECT_EQ(clients[3]->Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  // One leaves; below the limit a new connection closes nobody.
  clients.pop_back();
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 9; }, 5s));
  TTlsClient late;
  ASSERT_FALSE(late.Connect(fPort, 5s, "127.0.0.3"));
  EXPECT_EQ(late.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  EXPECT_EQ(fSrv.ClientCount(), 10);
  EXPECT_EQ(clients[1]->Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
}

TEST_F(HttpServerTest, SilentAndSlowClientsDoNotBlockOthersAndAreDropped) {
  fSrv.Timeouts.Handshake = 400ms;
  fSrv.Timeouts.RequestHead = 400ms;
  fSrv.Timeouts.Idle = 400ms;
  Start();
  asio::io_context ioc;
  std::vector<asio::ip::tcp::socket> silent;
  for (int i = 0; i < 5; ++i) {
    silent.emplace_back(ioc);
    silent.back().connect({asio::ip::make_address("127.0.0.1"), fPort});
  }
  // A client that completes the handshake and sends half a request head.
  TTlsClient slow;
  ASSERT_FALSE(slow.Connect(fPort));
  asio::write(slow.Stream(), asio::buffer(std::string("POST /tavrodisplay/v2/ HTTP/1.1\r\nHo")));
  // An idle keep-alive client.
  TTlsClient idle;
  ASSERT_FALSE(idle.Connect(fPort));
  ASSERT_EQ(idle.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);

  EXPECT_EQ(Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary x").status,
            200);
  // All of them are dropped once their time-outs pass.
  EXPECT_TRUE(slow.WaitClosed(5s));
  EXPECT_TRUE(idle.WaitClosed(5s));
  EXPECT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 0; }, 5s));
}

TEST_F(HttpServerTest, StalledHeadAfterAKeptAliveRequestIsDroppedAtTheHeadTimeOut) {
  // The head's deadline is shorter than the keep-alive wait before it: it must still hold.
  fSrv.Timeouts.RequestHead = 400ms;
  fSrv.Timeouts.Idle = 30s;
  Start();
  TTlsClient client;
  ASSERT_FALSE(client.Connect(fPort));
  ASSERT_EQ(client.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);
  std::this_thread::sleep_for(600ms);  // past the first head's deadline, within the idle wait
  asio::write(client.Stream(), asio::buffer(std::string("POST /tavrodisplay/v2/ HTTP/1.1\r\nHo")));
  EXPECT_TRUE(client.WaitClosed(5s));
}

TEST_F(HttpServerTest, StopClosesOpenConnectionsPromptly) {
  Start();
  std::vector<std::unique_ptr<TTlsClient>> clients;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(std::make_unique<TTlsClient>());
    ASSERT_FALSE(clients.back()->Connect(fPort));
  }
  ASSERT_TRUE(WaitFor([&] { return fSrv.ClientCount() == 5; }, 5s));
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(fSrv.TrySetSCServerActive(false));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);  // not the 30 s idle time-out
  EXPECT_EQ(fSrv.ClientCount(), 0);
  for (auto& c : clients) EXPECT_TRUE(c->WaitClosed(2s));
  // And it starts again.
  Start();
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, 200);
}

TEST_F(HttpServerTest, OldTlsAndPlainHttpRefused) {
  Start();
  TTlsClient tls11(TLS1_1_VERSION);
  EXPECT_TRUE(tls11.Connect(fPort));
  TTlsClient tls12(TLS1_2_VERSION);
  EXPECT_FALSE(tls12.Connect(fPort));
  EXPECT_EQ(tls12.Request(http::verb::post, "/tavrodisplay/v2/", Token(), "a"), 200);

  int rc = 0;
  RunCommand("curl -sk --max-time 10 --tlsv1.1 --tls-max 1.1 -o /dev/null https://127.0.0.1:" +
                 std::to_string(fPort) + "/ 2>/dev/null",
             &rc);
  EXPECT_NE(rc, 0);
  // Plain HTTP on the TLS port gets no HTTP answer.
  std::string out =
      RunCommand("curl -s --max-time 10 -o /dev/null -w '%{http_code}' http://127.0.0.1:" +
                 std::to_string(fPort) + "/ 2>/dev/null");
  EXPECT_EQ(out, "000");
  EXPECT_EQ(fLog.Calls(), 1);  // only the TLS 1.2 request
}

TEST_F(HttpServerTest, PortInUseFailsWithMessage) {
  Start();
  TSCServerHTTP second(fLoop);
  THandlerLog log2;
  SetupDisplayServer(second, fSecurityFile, log2);
  second.SetSCServerListenPort(fPort);
  std::string err;
  EXPECT_FALSE(second.SetSCServerActiveEx(true, false, err));
  EXPECT_NE(err.find("Cannot listen on port " + std::to_string(fPort)), std::string::npos) << err;
  EXPECT_FALSE(second.SCServerActive());
  EXPECT_THROW(second.SetSCServerActiveEx(true, true, err), ENetBindError);
}

}  // namespace

namespace {

// The UI thread stops the server while a request waits for the UI thread to answer it: the
// stop does not wait for that answer, and the client's connection closes unanswered.
TEST_F(HttpServerTest, StopFromUiThreadWhileHandlerWaitsForIt) {
  TThreadUiDispatcher ui;
  std::atomic<bool> entered{false}, stopped{false}, answered{false};
  fSrv.OnRequest = [&](THttpRequest, THttpAnswerFn answer) {
    entered = true;
    ui.Post([&answered, answer] {
      answered = true;
      answer(THttpAnswer::WithStatus(200));
    });
  };
  Start();
  // The UI thread is busy: it waits for the request to reach the handler, then stops.
  ui.Post([&] {
    WaitFor([&] { return entered.load(); }, 10s);
    fSrv.TrySetSCServerActive(false);
    stopped = true;
  });
  TCurlResult result;
  std::thread client([&] {
    result = Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary x");
  });
  EXPECT_TRUE(WaitFor([&] { return stopped.load(); }, 15s));
  client.join();
  EXPECT_EQ(result.status, 0);  // closed without an answer
  ui.Drain();
  EXPECT_TRUE(answered);  // the late answer goes nowhere
  EXPECT_FALSE(fSrv.SCServerActive());
  EXPECT_EQ(fSrv.ClientCount(), 0);
}

}  // namespace

namespace {

TEST_F(HttpServerTest, HandlerMayStopTheServer) {
  std::atomic<bool> result{false};
  fSrv.OnRequest = [&](THttpRequest, THttpAnswerFn answer) {
    result = fSrv.TrySetSCServerActive(false);
    answer(THttpAnswer::WithStatus(200));
  };
  Start();
  Curl(fPort, "/tavrodisplay/v2/", BearerHeader(Token()) + " --data-binary x");
  EXPECT_TRUE(WaitFor([&] { return result.load(); }, 10s));
  EXPECT_FALSE(fSrv.SCServerActive());
  // Starts again afterwards.
  fSrv.OnRequest = nullptr;
  Start();
  EXPECT_EQ(Curl(fPort, "/", BearerHeader(Token())).status, 200);
}

}  // namespace
