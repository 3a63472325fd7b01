#pragma once
// The remote administration's requests, after the HTTPS server has taken them: its own status
// order (an unknown path 404, a known one without a valid session 401 with
// "WWW-Authenticate: Bearer", a wrong method 405 with "Allow"), the log-in that turns the
// admin password into a session token, and the calls, which the program registers. No
// cookies: every call carries its token in the Authorization header, so another site cannot
// make a browser send one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "net/admin/admin_sessions.h"
#include "net/http/http_auth_throttle.h"
#include "net/http/http_records.h"

// Runs slow jobs (a password check costs some 100 ms of CPU) away from the network loop,
// one at a time, at most a few waiting.
class TAdminWorker {
 public:
  static constexpr size_t kMaxWaiting = 4;
  TAdminWorker();
  ~TAdminWorker();  // waits for the running job; waiting ones are dropped
  TAdminWorker(const TAdminWorker&) = delete;
  TAdminWorker& operator=(const TAdminWorker&) = delete;
  // False (and the job dropped) when kMaxWaiting jobs already wait.
  bool Post(std::function<void()> job);

 private:
  void Run();
  std::mutex fLock;
  std::condition_variable fWake;
  std::deque<std::function<void()>> fJobs;
  bool fStopping = false;
  std::thread fThread;
};

class TAdminRouter {
 public:
  using TAnswerFn = std::function<void(THttpAnswer answer)>;
  // A call's handler; it answers once, from any thread, and must not block the loop.
  using THandler = std::function<void(THttpRequest request, TAnswerFn answer)>;

  struct TOptions {
    // The stored admin password hash, read at each log-in (a changed password takes effect
    // at once); empty: no log-in is possible.
    std::function<std::string()> PasswordHash;
    // Refusals and log-ins, for the log (never a secret).
    std::function<void(std::string_view line)> Log;
  };

  // `throttle` is shared with the document endpoint: wrong passwords and wrong access codes
  // count in the same limit across the server.
  TAdminRouter(TOptions options, std::shared_ptr<THttpAuthThrottle> throttle);

  // Registers `path` (normalised, e.g. "/admin/status") for `methods`; `needsSession`: only
  // with a valid session token. Register everything before the server starts.
  void Add(std::string path, THTTPCommandTypes methods, bool needsSession, THandler handler);
  // Answers one request (the HTTPS server's handler).
  void Handle(THttpRequest request, TAnswerFn answer);

  TAdminSessions& Sessions() { return fSessions; }

  // A JSON answer (Content-Type application/json, never cached).
  static THttpAnswer Json(int status, std::string body);
  // {"error": reason} with that status.
  static THttpAnswer Error(int status, std::string_view reason);

 private:
  struct TRoute {
    THTTPCommandTypes Methods;
    bool NeedsSession = false;
    THandler Handler;
  };
  void Login(THttpRequest request, TAnswerFn answer);
  void Logout(const THttpRequest& request, TAnswerFn answer);
  // The bearer token of a request, empty without one.
  static std::string BearerToken(const THttpRequest& request);

  TOptions fOptions;
  std::shared_ptr<THttpAuthThrottle> fThrottle;
  TAdminSessions fSessions;
  std::map<std::string, TRoute, std::less<>> fRoutes;
  // Last: its thread ends before the members its jobs use.
  TAdminWorker fWorker;
};
