// The remote administration's request rules: its status order (404, then 401, then 405), the
// log-in that turns the password into a session, the throttle on wrong passwords, log-out,
// and no secret in its log lines.
#include "net/admin/admin_router.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <regex>

#include "infra/secure/admin_password.h"

namespace {

using namespace std::chrono_literals;

// This password has spaces and non-ASCII letters; it is hashed once through StoredHash and shared
// by all tests.
const std::string kPassword = "heslo pro správce";

// The hash is a function-local static, so it is computed once for the whole test binary rather
// than once per test.
const std::string& StoredHash() {
  static const std::string hash = HashAdminPassword(kPassword);
  return hash;
}

class AdminRouterTest : public ::testing::Test {
 protected:
  AdminRouterTest() { Make(StoredHash()); }

  // Builds a new router and a new throttle, and tests call it again to change the stored hash. The
  // hash getter captures this and reads fHash on each use, so a later assignment to fHash changes
  // what the next log-in is checked against.
  void Make(std::string hash, THttpAuthThrottle::TPolicy policy = LenientOverall()) {
    fHash = std::move(hash);
    fThrottle = std::make_shared<THttpAuthThrottle>(policy);
    fRouter =
        std::make_unique<TAdminRouter>(TAdminRouter::TOptions{[this] { return fHash; },
                                                              [this](std::string_view line) {
                                                                // Log lines may arrive from the router's threads, so
                                                                // appending and LogText both take fLogLock.
                                                                std::lock_guard lock(fLogLock);
                                                                fLog += std::string(line) + "\n";
                                                              }},
                                       fThrottle);
    // Every route answers 200 with a fixed body, so the body shows which handler ran.
    auto answerWith = [](std::string body) {
      return [body](THttpRequest, TAdminRouter::TAnswerFn answer) {
        answer(TAdminRouter::Json(200, body));
      };
    };
    // The third argument says whether a session is required: /admin/ is open, while status and
    // settings need a bearer token.
    fRouter->Add("/admin/", THTTPCommandTypes{hcGET}, false, answerWith("page"));
    fRouter->Add("/admin/status", THTTPCommandTypes{hcGET}, true, answerWith("status"));
    fRouter->Add("/admin/settings", THTTPCommandTypes{hcGET, hcPUT}, true, answerWith("settings"));
  }
  // Per-peer limits as shipped; the server-wide one out of the way of these tests.
  static THttpAuthThrottle::TPolicy LenientOverall() {
    // With MaxFailures 3, three wrong passwords from one peer get 401 and the fourth log-in from
    // that peer gets 429.
    THttpAuthThrottle::TPolicy p;
    p.MaxFailures = 3;
    p.OverallMaxFailures = 1000;
    return p;
  }

  // Builds a request, passes it to Handle and waits up to 30 s on a promise that the answer
  // callback fills. If no answer comes, the test fails and an empty answer is returned instead of
  // hanging.
  THttpAnswer Call(std::string method, std::string path, std::string token = "",
                   std::optional<std::string> body = std::nullopt,
                   std::string peer = "192.0.2.10") {
    THttpRequest r;
    r.Method = method;
    r.CommandType = HttpCommandTypeOf(method);
    r.Target = r.Document = path;
    r.Peer = peer;
    if (!token.empty()) r.Headers.emplace_back("Authorization", "Bearer " + token);
    r.Body = std::move(body);
    // The promise is shared into the callback, so it stays alive even if the callback runs on
    // another thread after Call has given up.
    auto promise = std::make_shared<std::promise<THttpAnswer>>();
    std::future<THttpAnswer> result = promise->get_future();
    fRouter->Handle(std::move(r), [promise](THttpAnswer a) { promise->set_value(std::move(a)); });
    if (result.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << method << " " << path << ": no answer";
      return {};
    }
    return result.get();
  }
  THttpAnswer LogIn(const std::string& password, std::string peer = "192.0.2.10") {
    return Call("POST", "/admin/login", "", nlohmann::json{{"password", password}}.dump(), peer);
  }
  static std::string HeaderOf(const THttpAnswer& a, std::string_view name) {
    for (const auto& [n, v] : a.Headers)
      if (n == name) return v;
    // Returned for a missing header so that a test can tell absence apart from an empty value.
    return "<none>";
  }
  std::string LogText() {
    std::lock_guard lock(fLogLock);
    return fLog;
  }

  std::string fHash;
  std::shared_ptr<THttpAuthThrottle> fThrottle;
  std::unique_ptr<TAdminRouter> fRouter;
  std::mutex fLogLock;
  std::string fLog;
};

TEST_F(AdminRouterTest, StatusOrderIsNotFoundThenUnauthorizedThenWrongMethod) {
  const THttpAnswer login = LogIn(kPassword);
  ASSERT_EQ(login.Status, 200) << login.Body;
  const std::string token = nlohmann::json::parse(login.Body)["token"].get<std::string>();
  struct TCase {
    std::string Method, Path, Token;
    int Status;
    std::string Header, Value;
  };
  // The rows follow the order of checks. An unknown path gets 404 even with a valid token. A
  // protected path without a valid token gets 401 before its method is looked at. A wrong method
  // gets 405, with Allow listing the registered methods.
  const TCase cases[] = {
      {"GET", "/admin/nothing", "", 404, "", ""},
      {"GET", "/tavrodisplay/v2", token, 404, "", ""},
      {"GET", "/admin/status", "", 401, "WWW-Authenticate", "Bearer"},
      {"GET", "/admin/status", token + "x", 401, "WWW-Authenticate",
       "Bearer error=\"invalid_token\""},
      {"POST", "/admin/status", "", 401, "WWW-Authenticate", "Bearer"},  // 401 before 405
      {"POST", "/admin/status", token, 405, "Allow", "GET"},
      {"DELETE", "/admin/settings", token, 405, "Allow", "GET, PUT"},
      {"GET", "/admin/status", token, 200, "Cache-Control", "no-store"},
      {"GET", "/admin/status/", token, 200, "", ""},  // the trailing "/" is the same path
      {"PUT", "/admin/settings", token, 200, "", ""},
      {"GET", "/admin/", "", 200, "", ""},  // the page itself needs no session
      {"DELETE", "/admin/", "", 405, "Allow", "GET"},
      {"GET", "/admin/login", "", 405, "Allow", "POST"},
      {"POST", "/admin/logout", "", 401, "WWW-Authenticate", "Bearer"},
  };
  for (const TCase& c : cases) {
    const THttpAnswer a = Call(c.Method, c.Path, c.Token);
    EXPECT_EQ(a.Status, c.Status) << c.Method << " " << c.Path << ": " << a.Body;
    if (!c.Header.empty()) {
      EXPECT_EQ(HeaderOf(a, c.Header), c.Value) << c.Method << " " << c.Path;
    }
    // Every answer, refusals included, carries the JSON content type.
    EXPECT_EQ(HeaderOf(a, "Content-Type"), "application/json; charset=utf-8") << c.Path;
  }
}

TEST_F(AdminRouterTest, LogInGivesASessionUntilLogOut) {
  const THttpAnswer login = LogIn(kPassword);
  ASSERT_EQ(login.Status, 200) << login.Body;
  const nlohmann::json body = nlohmann::json::parse(login.Body);
  const std::string token = body["token"].get<std::string>();
  // 43 characters is the unpadded base64 length of 32 bytes.
  EXPECT_EQ(token.size(), 43u);
  // The expiry time is UTC in ISO 8601 form with seconds and a trailing Z.
  EXPECT_TRUE(std::regex_match(body["expires"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << login.Body;
  EXPECT_EQ(Call("GET", "/admin/status", token).Body, "status");
  // Two log-ins, two sessions.
  const THttpAnswer second = LogIn(kPassword);
  const std::string other = nlohmann::json::parse(second.Body)["token"].get<std::string>();
  EXPECT_NE(other, token);

  // Log-out answers 204 and ends only the session whose token it was sent with.
  EXPECT_EQ(Call("POST", "/admin/logout", token).Status, 204);
  EXPECT_EQ(Call("GET", "/admin/status", token).Status, 401);
  EXPECT_EQ(Call("GET", "/admin/status", other).Status, 200);
  // A changed password is read at the next log-in.
  fHash = HashAdminPassword("a new password 2");
  EXPECT_EQ(LogIn(kPassword).Status, 401);
  EXPECT_EQ(LogIn("a new password 2").Status, 200);
  const std::string log = LogText();
  EXPECT_NE(log.find("Admin log-in from 192.0.2.10"), std::string::npos) << log;
  // Neither the password, the tokens nor the stored hash may appear anywhere in the log.
  for (const std::string& secret : {kPassword, token, other, StoredHash()})
    EXPECT_EQ(log.find(secret), std::string::npos) << "secret in the log: " << log;
}

TEST_F(AdminRouterTest, WrongPasswordsAreThrottledPerAddress) {
  EXPECT_EQ(LogIn("wrong password 1").Status, 401);
  EXPECT_EQ(LogIn("wrong password 2").Status, 401);
  EXPECT_EQ(LogIn("wrong password 3").Status, 401);
  // Blocked now, even with the right password; another address is not.
  const THttpAnswer blocked = LogIn(kPassword);
  EXPECT_EQ(blocked.Status, 429) << blocked.Body;
  EXPECT_NE(HeaderOf(blocked, "Retry-After"), "<none>");
  EXPECT_EQ(LogIn(kPassword, "192.0.2.77").Status, 200);
  EXPECT_NE(LogText().find("refused: too many wrong passwords"), std::string::npos);
}

TEST_F(AdminRouterTest, UnreadableLogInsAreRefusedAndCounted) {
  struct TCase {
    const char* Why;
    std::optional<std::string> Body;
  };
  const TCase cases[] = {
      {"no body", std::nullopt},
      {"not JSON", std::string("password=x")},
      {"no password member", std::string(R"({"pass": "heslo pro správce"})")},
      {"password not text", std::string(R"({"password": 1234567890})")},
      {"too long", std::string(R"({"password": ")") + std::string(5000, 'a') + "\"}"},
  };
  for (const TCase& c : cases) {
    // Each unreadable body gets 400 and counts against the peer like a wrong password. The loop
    // stops at the first block, because later calls would answer 429 instead of 400.
    const THttpAnswer a = Call("POST", "/admin/login", "", c.Body, "198.51.100.1");
    EXPECT_EQ(a.Status, 400) << c.Why;
    if (fThrottle->Blocked("198.51.100.1") > 0s) break;  // counted: the block came
  }
  EXPECT_GT(fThrottle->Blocked("198.51.100.1"), 0s) << "unreadable log-ins were not counted";
}

TEST_F(AdminRouterTest, NoPasswordSetNoLogIn) {
  // An empty hash and text that is not a stored hash both count as no password set, and log-in
  // answers 503.
  for (const std::string& hash : {std::string(), std::string("plain text")}) {
    Make(hash);
    const THttpAnswer a = LogIn(kPassword);
    EXPECT_EQ(a.Status, 503) << a.Body;
    EXPECT_NE(a.Body.find("no admin password"), std::string::npos);
  }
}

}  // namespace
