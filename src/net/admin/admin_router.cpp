/*
 * Routes admin requests through a fixed order of checks, then to the log-in, the log-out or a
 * registered handler. The log-in parses the JSON body, consults the shared throttle and hands the
 * slow password check to a TAdminWorker, which answers and opens the session from its own thread.
 * TAdminWorker runs jobs one at a time with a bounded queue.
 */
#include "net/admin/admin_router.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "infra/secure/admin_password.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

// Normalised paths end with "/" (see NormalizeHttpPath).
constexpr std::string_view kLoginPath = "/admin/login/";
constexpr std::string_view kLogoutPath = "/admin/logout/";
// A password is a line; anything much longer is not a log-in.
constexpr size_t kMaxLoginBody = 4096;

// Formats as ISO 8601 in UTC with a trailing Z; the 32-byte buffer holds the 20 characters plus
// the terminator.
std::string UtcIsoTime(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string RetryAfterSeconds(std::chrono::steady_clock::duration d) {
  // Rounded up and never below one, so a client never retries too early: 1.2 s gives "2", while
  // zero or a negative wait gives "1".
  const auto s = std::chrono::ceil<std::chrono::seconds>(d).count();
  return std::to_string(s < 1 ? 1 : s);
}

}  // namespace

TAdminWorker::TAdminWorker() : fThread([this] { Run(); }) {}

TAdminWorker::~TAdminWorker() {
  {
    std::lock_guard lock(fLock);
    fStopping = true;
    fJobs.clear();
  }
  fWake.notify_all();
  fThread.join();
}

bool TAdminWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(fLock);
    // The running job has already been popped and does not count, so at most one job runs and
    // kMaxWaiting wait.
    if (fStopping || fJobs.size() >= kMaxWaiting) return false;
    fJobs.push_back(std::move(job));
  }
  fWake.notify_one();
  return true;
}

void TAdminWorker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(fLock);
      fWake.wait(lock, [this] { return fStopping || !fJobs.empty(); });
      if (fStopping) return;
      job = std::move(fJobs.front());
      fJobs.pop_front();
    }
    job();
  }
}

TAdminRouter::TAdminRouter(TOptions options, std::shared_ptr<THttpAuthThrottle> throttle)
    : fOptions(std::move(options)), fThrottle(std::move(throttle)) {
  // Without a shared throttle the router keeps a private one, so log-ins are limited either way.
  if (!fThrottle) fThrottle = std::make_shared<THttpAuthThrottle>();
}

void TAdminRouter::Add(std::string path, THTTPCommandTypes methods, bool needsSession,
                       THandler handler) {
  // Normalised first, so "/admin/status" and "/admin/status/" are one route; registering a path
  // again replaces the earlier route.
  fRoutes[NormalizeHttpPath(path)] = TRoute{methods, needsSession, std::move(handler)};
}

THttpAnswer TAdminRouter::Json(int status, std::string body) {
  THttpAnswer a = THttpAnswer::WithStatus(status);
  a.Headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
  a.Body = std::move(body);
  return a;
}

THttpAnswer TAdminRouter::Error(int status, std::string_view reason) {
  return Json(status, nlohmann::json{{"error", reason}}.dump());
}

std::string TAdminRouter::BearerToken(const THttpRequest& request) {
  const std::string auth = request.Header("Authorization");
  const size_t space = auth.find(' ');
  // The scheme is compared without regard to case and the token is trimmed: "bearer  abc " gives
  // "abc", while "Basic abc" or a header without a space gives "".
  if (space == std::string::npos ||
      !AsciiIEquals(std::string_view(auth).substr(0, space), "Bearer"))
    return "";
  return std::string(TrimControl(std::string_view(auth).substr(space + 1)));
}

void TAdminRouter::Handle(THttpRequest request, TAnswerFn answer) {
  const std::string path = NormalizeHttpPath(request.Document);
  const bool isLogin = AsciiIEquals(path, kLoginPath);
  const bool isLogout = AsciiIEquals(path, kLogoutPath);
  auto route = fRoutes.find(path);
  // Unknown paths get 404 before any session check. The log-in and log-out paths match without
  // regard to case, while registered routes must match exactly.
  if (!isLogin && !isLogout && route == fRoutes.end()) {
    answer(Error(404, "no such page"));
    return;
  }
  // route is dereferenced only when the path is neither the log-in nor the log-out, and the 404
  // above has then proved it was found.
  const bool needsSession = isLogout || (!isLogin && route->second.NeedsSession);
  if (needsSession && !fSessions.Check(BearerToken(request))) {
    THttpAnswer a = Error(401, "log in first");
    // A request with no token gets the plain challenge; one whose token failed the check is told
    // the token is invalid.
    a.Headers.emplace_back("WWW-Authenticate", BearerToken(request).empty()
                                                   ? "Bearer"
                                                   : "Bearer error=\"invalid_token\"");
    answer(std::move(a));
    return;
  }
  const THTTPCommandTypes methods =
      isLogin || isLogout ? THTTPCommandTypes{hcPOST} : route->second.Methods;
  if (!methods.Has(request.CommandType)) {
    THttpAnswer a = Error(405, "method not allowed here");
    a.Headers.emplace_back("Allow", HttpAllowHeader(methods));
    answer(std::move(a));
    return;
  }
  if (isLogin) return Login(std::move(request), std::move(answer));
  if (isLogout) return Logout(request, std::move(answer));
  route->second.Handler(std::move(request), std::move(answer));
}

void TAdminRouter::Logout(const THttpRequest& request, TAnswerFn answer) {
  fSessions.Close(BearerToken(request));
  answer(THttpAnswer::WithStatus(204));
}

void TAdminRouter::Login(THttpRequest request, TAnswerFn answer) {
  const std::string peer = request.Peer;
  auto log = [this](const std::string& line) {
    if (fOptions.Log) fOptions.Log(line);
  };
  const std::string stored = fOptions.PasswordHash ? fOptions.PasswordHash() : std::string();
  // The hash is read anew for each log-in. With none stored no password can be checked, so the
  // answer is 503 before any throttle accounting.
  if (!IsAdminPasswordHash(stored)) {
    answer(Error(503, "no admin password is set on this display"));
    return;
  }
  THttpAuthThrottle::TAdmission admission = fThrottle->Admit(peer, false);
  if (!admission.Decision.Evaluate) {
    log("Admin log-in from " + peer + " refused: too many wrong passwords");
    THttpAnswer a = Error(429, "too many wrong passwords, try again later");
    a.Headers.emplace_back("Retry-After", RetryAfterSeconds(admission.Decision.RetryAfter));
    answer(std::move(a));
    return;
  }
  std::string password;
  // A missing body, or one above kMaxLoginBody, is not parsed at all. For malformed JSON, parse
  // with exceptions off yields a discarded value, which is not an object.
  bool readable = request.Body && request.Body->size() <= kMaxLoginBody;
  if (readable) {
    nlohmann::json body = nlohmann::json::parse(*request.Body, nullptr, false);
    readable = body.is_object() && body.contains("password") && body["password"].is_string();
    if (readable) password = body["password"].get<std::string>();
  }
  if (!readable) {
    // Counted like a wrong password: probing without one is no cheaper than guessing.
    fThrottle->Failed(peer, admission);
    answer(Error(400, "expected {\"password\": \"...\"}"));
    return;
  }
  // Captures by copy because the check runs later on the worker thread; the captured this stays
  // usable because fWorker, the last member, is destroyed first and joins its thread.
  auto check = [this, peer, password = std::move(password), stored, admission, answer,
                log]() mutable {
    if (!VerifyAdminPassword(password, stored)) {
      fThrottle->Failed(peer, admission);
      log("Admin log-in from " + peer + " refused: wrong password");
      answer(Error(401, "wrong password"));
      return;
    }
    fThrottle->Succeeded(peer, admission);
    const TAdminSessions::TSession session = fSessions.Open();
    const auto expires = std::chrono::system_clock::now() + TAdminSessions::kLifetime;
    log("Admin log-in from " + peer);
    answer(Json(200,
                nlohmann::json{{"token", session.Token}, {"expires", UtcIsoTime(expires)}}.dump()));
  };
  if (!fWorker.Post(std::move(check))) {
    // Counted as a failure: a flood of log-ins must not be a way round the limit.
    fThrottle->Failed(peer, admission);
    THttpAnswer a = Error(503, "busy, try again");
    a.Headers.emplace_back("Retry-After", "1");
    answer(std::move(a));
  }
}
