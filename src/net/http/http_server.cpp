/*
 * Runs the HTTPS endpoint server. Start binds a listener on its own strand and spawns an accept
 * loop and a refusal-log flush loop. OnAccepted fits each socket into a connection slot, evicting
 * another connection when DecideSlot or a known register calls for it, and starts a
 * THttpConnection on a fresh strand; that connection asks JudgeRequest about each head and reports
 * back through ConnectionFinished. fTasks counts the two loops and every live connection under
 * fSCCLiLock. BeginStop clears fActive, closes the listener and cancels the connections, and
 * WaitStopped blocks until the count reaches zero.
 */
#include "net/http/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "infra/secure/bearer_token.h"
#include "infra/secure/secured_text.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "net/connection_slots.h"
#include "net/http/http_connection.h"
#include "net/network_loop.h"
#include "net/tls/security_file_summary.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The listening socket and the timers of one run, on a strand of their own.
struct TSCServerHTTP::TListener {
  // All three objects share one strand executor, so the accept loop, the flush loop and the close
  // posted by BeginStop never run at once.
  explicit TListener(const asio::any_io_executor& ex) : acc(ex), retry(ex), flush(ex) {}
  tcp::acceptor acc;
  asio::steady_timer retry;
  asio::steady_timer flush;
};

namespace {

// Asynchronous waits complete with their error code as a tuple element instead of throwing, so
// both loops test the codes themselves.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr auto kLimitLogInterval = std::chrono::milliseconds(5000);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// How often held-back refusal counts are written (each address at most once a minute).
constexpr auto kRefusalFlushInterval = std::chrono::seconds(10);

// The connection of a peer that is not a known register which has been in its request the
// longest; -1 when there is none. (Idle ones are DecideSlot's.)
int32_t LongestInRequestStranger(const std::vector<TSlotView>& views) {
  // Among busy connections of peers that are not known, the smallest IdleSinceMs wins, with the
  // earlier index on ties. For example, busy strangers at 700 and 400 give the index of 400.
  int32_t best = -1;
  for (size_t i = 0; i < views.size(); ++i) {
    const TSlotView& v = views[i];
    if (v.Known || !v.Busy) continue;
    if (best < 0 || v.IdleSinceMs < views[static_cast<size_t>(best)].IdleSinceMs)
      best = static_cast<int32_t>(i);
  }
  return best;
}

}  // namespace

TSCServerHTTP::TSCServerHTTP(TNetworkLoop& loop) : fLoop(loop) {}

TSCServerHTTP::~TSCServerHTTP() {
  // From a thread outside the loop, this takes the switch lock, begins the stop and blocks until
  // fTasks reaches zero.
  TrySetSCServerActive(false);  // waits for every connection
}

void TSCServerHTTP::SetHttpEndPoint(std::string_view value) {
  // Changing this while active throws. The normalised form is stored once, so each request
  // compares against it without normalising again.
  if (fActive) throw EHttpInvalidOperation("Cannot change HttpEndPoint while the server is active");
  fHttpEndPoint = std::string(value);
  rt_eptocompare = NormalizeHttpPath(value);
}

void TSCServerHTTP::SetEndpointMode(TEndpointMatch value) {
  if (fActive) throw EHttpInvalidOperation("Cannot change EndpointMode while the server is active");
  fEndpointMode = value;
}

void TSCServerHTTP::SetAllowedClients(std::vector<std::string> clients) {
  FAllowedClients = std::move(clients);
}

std::vector<std::string> TSCServerHTTP::AllowedClients() const {
  return FAllowedClients;
}

void TSCServerHTTP::SCProcessAuthTokenHash(std::string_view aAuthTokenHash,
                                           TAuthListValueMode amode) {
  // Encoding happens before the lock is taken. A delete needs no encoding, because the stored
  // entries are decoded and compared instead.
  std::string encoded =
      amode == alvmDelete ? std::string() : SecuredTextEncode(aAuthTokenHash, fSecuredTextKey);
  std::lock_guard lock(fSCAuthLock);
  switch (amode) {
    case alvmClearAndSet:
      RT_AuthKeys_BearerEnc.clear();
      // An empty encoding is not stored, so clear-and-set with one leaves the list empty.
      if (!encoded.empty()) RT_AuthKeys_BearerEnc.push_back(std::move(encoded));
      break;
    case alvmAdd:
      if (!encoded.empty()) RT_AuthKeys_BearerEnc.push_back(std::move(encoded));
      break;
    case alvmDelete:
      // Entries are salted, so they are matched by what they decode to.
      std::erase_if(RT_AuthKeys_BearerEnc, [&](const std::string& entry) {
        auto text = SecuredTextDecode(entry, fSecuredTextKey);
        return text && AsciiIEquals(*text, aAuthTokenHash);
      });
      break;
  }
}

size_t TSCServerHTTP::AuthTokenCount() const {
  std::lock_guard lock(fSCAuthLock);
  return RT_AuthKeys_BearerEnc.size();
}

std::string_view TSCServerHTTP::CredentialsRefusal(std::string_view scheme,
                                                   std::string_view data) const {
  // An empty view means accepted, and each refusal is a literal, so the returned view outlives the
  // call. The scheme must be exactly "Bearer", case included, and the token must decode before the
  // lock is taken to compare it with the list.
  if (scheme != "Bearer") return "authorization scheme not Bearer";
  if (data.empty() || !DecodeBearerToken(data, fSecuredTextKey)) return "token not readable";
  std::lock_guard lock(fSCAuthLock);
  return BearerTokenAccepted(data, RT_AuthKeys_BearerEnc, fSecuredTextKey) ? std::string_view()
                                                                           : "wrong access code";
}

bool TSCServerHTTP::ClientAllowed(const std::string& remoteIP) const {
  // An empty list admits every address unless scshoClientsAllowedCompulsory is set, in which case
  // it admits none. Entries and the address are trimmed. "*" matches any address, and other
  // entries compare without regard to ASCII case.
  if (FAllowedClients.empty()) return !SCServerHTTPOpts.Has(scshoClientsAllowedCompulsory);
  std::string_view ip = TrimControl(remoteIP);
  for (const auto& entry : FAllowedClients) {
    std::string_view e = TrimControl(entry);
    if (e == "*" || AsciiIEquals(e, ip)) return true;
  }
  return false;
}

bool TSCServerHTTP::SetSCServerActiveEx(bool avalue, bool aexception, std::string& aerrtext) {
  const bool inLoop = fLoop.InLoopThread();
  if (!avalue) {
    // A handler on the loop cannot wait for its own session: the stop goes on without it.
    if (inLoop) {
      BeginStop();
      return true;
    }
    std::lock_guard sw(fSwitchLock);
    // Off the loop, the stop holds the switch lock, waits for every task, and only then flushes
    // the held-back refusal counts.
    BeginStop();
    WaitStopped();
    fRefusalLog.Flush(std::chrono::steady_clock::now(), true);
    return true;
  }
  std::unique_lock sw(fSwitchLock, std::defer_lock);
  if (!inLoop) {
    sw.lock();
  } else if (!sw.try_lock()) {
    // A stop from outside waits for the sessions; a start from one of them would keep it
    // waiting for ever.
    aerrtext = "The server is being switched by another thread";
    if (aexception) throw EHttpInvalidOperation(aerrtext);
    return false;
  }
  // Starting a server that is already active does nothing and reports success.
  if (fActive) return true;
  if (!inLoop) WaitStopped();  // the sessions of a stop begun on the loop end first
  // Start sets fActive only after binding succeeds, so a failure leaves the server inactive. The
  // failure is logged and its text put in aerrtext; it is rethrown when aexception is set, and
  // false is returned otherwise.
  try {
    Start();
  } catch (const std::exception& e) {
    LogError("SCSA", e, kErrIO);
    aerrtext = e.what();
    if (aexception) throw;
    return false;
  }
  return true;
}

bool TSCServerHTTP::TrySetSCServerActive(bool avalue) {
  std::string ignored;
  return SetSCServerActiveEx(avalue, false, ignored);
}

int32_t TSCServerHTTP::ClientCount() const {
  std::lock_guard lock(fSCCLiLock);
  return static_cast<int32_t>(fSCClients.size());
}

THttpVerdict TSCServerHTTP::JudgeRequest(const THttpRequest& rq, const std::string* authorization) {
  // The options are read once, so the authentication and logging tests below see the same set.
  const TSCServerHTTPOpts opts = SCServerHTTPOpts;
  THttpRequestPolicy policy;
  policy.Authenticate = opts.Has(scshoAuthentificate);
  policy.Allowed = SCAllowedCommands;
  policy.NormalizedEndpoint = rt_eptocompare;
  policy.Mode = fEndpointMode;
  policy.MaxBodySize = kHttpMaxBodySize;

  THttpRequestFacts facts;
  facts.CommandType = rq.CommandType;
  facts.Document = rq.Document;
  facts.ContentLength = rq.ContentLength;
  // The throttle sees the request only while authentication is on. Its decision tells whether the
  // address is blocked and whether its credentials are evaluated at all.
  if (policy.Authenticate) {
    facts.HasAuthorization = authorization != nullptr;
    auto& known = *SCKnownPeers;
    const auto admission = fAuthThrottle.Admit(rq.Peer, known.IsKnown(rq.Peer));
    facts.Throttled = admission.Decision.RetryAfter;
    facts.ThrottledOverall = admission.Decision.Overall;
    if (admission.Decision.Evaluate) {
      if (facts.HasAuthorization) {
        // Example: "Bearer  abc " trims to "Bearer  abc" and splits at the first space into scheme
        // "Bearer" and data "abc". A value without a space becomes the scheme with empty data,
        // which CredentialsRefusal refuses.
        std::string_view value = TrimControl(*authorization);
        size_t sp = value.find(' ');
        const std::string_view scheme = value.substr(0, sp);
        const std::string_view data =
            sp == std::string_view::npos ? std::string_view() : TrimControl(value.substr(sp + 1));
        // Only the Bearer scheme carries credentials; every other scheme is refused.
        facts.CredentialsRefusal = CredentialsRefusal(scheme, data);
      }
      if (facts.HasAuthorization && facts.CredentialsRefusal.empty()) {
        // Accepted credentials mark the address as a known register, which OnAccepted's slot
        // decisions then favour.
        known.Remember(rq.Peer);
        const int failedBefore = fAuthThrottle.Succeeded(rq.Peer, admission);
        if (failedBefore > 0)
          Log(0, "SCServer fr:" + rq.Peer + " access code accepted after " +
                     std::to_string(failedBefore) + " failed attempts");
      } else {
        // No credentials at all count too: a flood of them is no cheaper than guessing.
        fAuthThrottle.Failed(rq.Peer, admission);
      }
    }
  }
  // The address test runs whatever the authentication outcome; DecideHttpRequest decides which
  // answer comes first.
  facts.ClientAllowed = ClientAllowed(rq.Peer);
  THttpVerdict verdict = DecideHttpRequest(facts, policy);
  if (!verdict.Refusal.empty()) Refused(rq.Peer, verdict.Refusal);
  if (verdict.LogRequest && opts.Has(scshoLogReqRespBase))
    Log(0, "SCServer fr:" + rq.Peer + " req: " + rq.Method + " " + rq.Document);
  return verdict;
}

void TSCServerHTTP::Start() {
  // A negative connection limit counts as 0. A negative per-peer setting is replaced by
  // DefaultPeerShare of that limit.
  const int32_t limit = fMaxConnections.load();
  const int32_t connLimit = limit < 0 ? 0 : limit;
  const int32_t peerLimit =
      SCMaxConnectionsPerPeer >= 0 ? SCMaxConnectionsPerPeer : DefaultPeerShare(connLimit);
  fAuthThrottle.SetPolicy(SCAuthThrottle);

  std::shared_ptr<asio::ssl::context> tls;
  if (SCServerHTTPOpts.Has(scshoUseSSL)) {
    LogSecurityFileCertificateSummary(SCSecurityXmlFile, OnLog, this);
    fSCSSL.SecurityXMLFile = SCSecurityXmlFile;
    fSCSSL.SSLCiphersRQ = SCTlsCiphers;
    fSCSSL.SSLOptionsRQ.Clear();
    fSCSSL.SSLVerifyModeRQ.Clear();
    fSCSSL.LogSummaryOnInit = false;  // logged just above
    if (!fSCSSL.SSLInitialized()) fSCSSL.InitSSL();
    fSCSSL.IOHandlerSSL()->SecurityXMLFile = SCSecurityXmlFile;
    // A fresh context per start: a replaced security file takes effect now.
    tls = fSCSSL.IOHandlerSSL()->CreateContext(fSCSSL);
  }

  // The listener gets a strand of its own, separate from the strands that accepted sockets get.
  auto listener = std::make_shared<TListener>(asio::make_strand(fLoop.Context().get_executor()));
  auto& acc = listener->acc;
  const uint16_t port = PortInt();
  boost::system::error_code ec;
  // Each attempt reopens the acceptor from scratch and leaves the last error in ec for the message
  // thrown below. A set_option error is overwritten by the bind that follows it.
  auto openAndBind = [&](const tcp::endpoint& ep, bool dualStack) {
    acc.close(ec);
    acc.open(ep.protocol(), ec);
    if (ec) return false;
    if (dualStack) acc.set_option(asio::ip::v6_only(false), ec);
    acc.set_option(asio::socket_base::reuse_address(true), ec);
    acc.bind(ep, ec);
    if (ec) return false;
    acc.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
  };
  bool ok;
  // Without a listen address, a dual-stack IPv6 socket is tried first so that one socket serves
  // both families, and plain IPv4 is the fallback when that fails.
  if (SCListenAddress.empty()) {
    ok = openAndBind(tcp::endpoint(tcp::v6(), port), true);
    if (!ok) ok = openAndBind(tcp::endpoint(tcp::v4(), port), false);
  } else {
    auto addr = asio::ip::make_address(SCListenAddress, ec);
    if (ec) throw ENetBindError("Invalid listen address " + SCListenAddress);
    ok = openAndBind(tcp::endpoint(addr, port), false);
  }
  if (!ok) {
    throw ENetBindError("Cannot listen on port " + std::to_string(port) + ": " + ec.message());
  }
  // This is read back from the socket, so a configured port of 0 reports the port the system
  // chose.
  fBoundPort = acc.local_endpoint().port();
  {
    std::lock_guard lock(fSCCLiLock);
    fConnLimit = connLimit;
    fPeerLimit = peerLimit;
    fTlsContext = std::move(tls);
    fListener = listener;
    // Both loops are counted under the lock before either is spawned, so a WaitStopped that
    // follows cannot see zero while they still run.
    fTasks += 2;  // the accept loop and the refusal log's flush
    fActive = true;
  }
  const auto ex = acc.get_executor();
  asio::co_spawn(
      ex,
      [this, listener]() -> asio::awaitable<void> {
        for (;;) {
          // Each accepted socket is bound to a fresh strand, which becomes its connection's
          // executor.
          auto [aec, sock] = co_await listener->acc.async_accept(
              asio::any_io_executor(asio::make_strand(fLoop.Context().get_executor())), kTuple);
          // A stop clears fActive and closes the acceptor, which ends the loop here. Its TaskEnded
          // balances the count added in Start.
          if (!fActive || aec == asio::error::operation_aborted || !listener->acc.is_open()) break;
          if (aec) {
            // Out of descriptors and the like: try again shortly instead of spinning.
            listener->retry.expires_after(kAcceptRetry);
            auto [tec] = co_await listener->retry.async_wait(kTuple);
            if (tec) break;
            continue;
          }
          OnAccepted(std::move(sock));
        }
        TaskEnded();
      },
      [](const std::exception_ptr&) {});
  asio::co_spawn(
      ex,
      [this, listener]() -> asio::awaitable<void> {
        // It flushes once straight away and then every kRefusalFlushInterval, until the stop
        // cancels the timer or clears fActive.
        while (fActive) {
          fRefusalLog.Flush();
          listener->flush.expires_after(kRefusalFlushInterval);
          auto [fec] = co_await listener->flush.async_wait(kTuple);
          if (fec) break;
        }
        TaskEnded();
      },
      [](const std::exception_ptr&) {});
}

void TSCServerHTTP::OnAccepted(tcp::socket sock) {
  boost::system::error_code pec;
  // When the remote endpoint cannot be read, peer is empty and the slot decision works with that
  // empty text.
  const auto remote = sock.remote_endpoint(pec);
  const std::string peer = pec ? std::string() : HttpPeerAddress(remote.address());
  const auto& known = *SCKnownPeers;
  const bool newcomerKnown = known.IsKnown(peer);
  std::shared_ptr<THttpConnection> conn, victim;
  std::string_view refusal;
  bool victimInRequest = false;
  int32_t connLimit = 0;
  {
    std::lock_guard lock(fSCCLiLock);
    connLimit = fConnLimit;
    std::vector<TSlotView> views;
    views.reserve(fSCClients.size());
    // The views are a snapshot kept in step with fSCClients by index. Every erase below is
    // followed by a break, so no index shifts during a decision.
    for (const auto& c : fSCClients)
      views.push_back({c->Peer(), c->IdleSinceMs(), c->IsBusy(), known.IsKnown(c->Peer())});
    // A candidate whose request began just now is no longer one: decide again without it.
    for (size_t attempt = 0; fActive && attempt <= views.size(); ++attempt) {
      // There are at most views.size()+1 decisions, because each lost TryEvict marks one more view
      // busy before the next one.
      const TSlotDecision d = DecideSlot(views, peer, newcomerKnown, {fConnLimit, fPeerLimit});
      // A known newcomer that is refused for lack of slots, rather than for its address's share,
      // takes the slot of the stranger longest in a request.
      const int32_t busyStranger =
          newcomerKnown && d.Kind == TSlotDecision::sdRefuse && !d.PeerShare
              ? LongestInRequestStranger(views)
              : -1;
      if (busyStranger >= 0) {
        // Every other slot is busy: a known register does not wait behind a peer that never
        // proved the code, not even one in the middle of a request.
        const auto at = static_cast<size_t>(busyStranger);
        victim = fSCClients[at];
        victimInRequest = true;
        // Unlike TryEvict, Evict succeeds even in the middle of a request, so this victim cannot
        // be lost to a racing BeginRequest.
        victim->Evict();
        fSCClients.erase(fSCClients.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (d.Kind == TSlotDecision::sdRefuse) {
        const bool allBusy =
            std::all_of(views.begin(), views.end(), [](const TSlotView& v) { return v.Busy; });
        // The address share is reported first; otherwise the text depends on whether every view in
        // the snapshot is busy.
        refusal = d.PeerShare ? "address holds its share of the connections"
                  : allBusy   ? "every connection is in a request"
                              : "every other connection is in a request or a known register's";
        break;
      }
      if (busyStranger < 0 && d.Kind == TSlotDecision::sdAdmitEvicting) {
        const auto at = static_cast<size_t>(d.Victim);
        // TryEvict fails when the connection's request began after the snapshot. That view is then
        // marked busy and the decision runs again.
        if (!fSCClients[at]->TryEvict()) {
          views[at].Busy = true;
          continue;
        }
        victim = fSCClients[at];
        fSCClients.erase(fSCClients.begin() + static_cast<std::ptrdiff_t>(at));
      }
      // The connection is listed and counted in fTasks under the lock before it starts, so
      // ConnectionFinished finds it and WaitStopped counts it.
      conn = std::make_shared<THttpConnection>(*this, fTlsContext, peer, std::move(sock));
      fSCClients.push_back(conn);
      ++fTasks;
      break;
    }
  }
  // Victims are logged only after the lock is released.
  if (victim)
    Refused(victim->Peer(), victimInRequest ? "connection in a request closed for a known register"
                                            : "idle connection closed for a new one");
  if (!conn) {
    boost::system::error_code cec;
    sock.close(cec);  // accepted and closed at once, without an answer
    // During a stop, a refused socket is dropped without a log entry.
    if (!fActive) return;
    Refused(peer, refusal);
    auto now = std::chrono::steady_clock::now();
    // The limit itself is logged at most once per kLimitLogInterval, while each refusal still goes
    // to Refused.
    if (now - fLastLimitLog >= kLimitLogInterval) {
      fLastLimitLog = now;
      LogP(kErrCannotConnect, "MaxConnections (" + std::to_string(connLimit) + ")");
    }
    return;
  }
  // The connection starts only after the lock is released, and the connect notification follows
  // its start.
  conn->Start();
  try {
    // A failing handler must neither end the accept loop nor free a running connection.
    NotifyClientConnected(this, peer);
  } catch (const std::exception& e) {
    LogError("SCACC", e, kErrApplication);
  }
}

void TSCServerHTTP::ConnectionFinished(THttpConnection* conn) {
  {
    std::lock_guard lock(fSCCLiLock);
    // A connection that an eviction has already taken out of the list is simply not found here.
    std::erase_if(fSCClients, [conn](const auto& c) { return c.get() == conn; });
  }
  try {
    NotifyClientDisconnected(this, conn->Peer());
  } catch (const std::exception& e) {
    LogError("SCACC", e, kErrApplication);
  }
  // The count falls last, after the disconnect notification, so a waiter cannot free the server
  // while this method still uses it.
  TaskEnded();
}

void TSCServerHTTP::TaskEnded() {
  // Told under the lock: the waiter may free the server as soon as it sees the count fall.
  std::lock_guard lock(fSCCLiLock);
  --fTasks;
  fEnded.notify_all();
}

void TSCServerHTTP::BeginStop() {
  std::shared_ptr<TListener> listener;
  std::vector<std::shared_ptr<THttpConnection>> open;
  {
    std::lock_guard lock(fSCCLiLock);
    // fActive is cleared and the listener taken out under the lock. A second BeginStop then finds
    // no listener, and OnAccepted, which decides under the same lock, admits nothing more.
    fActive = false;
    listener = std::move(fListener);
    open = fSCClients;
  }
  if (listener) {
    // The acceptor and timers are closed on their own strand, and the posted lambda keeps the
    // listener alive until then. Closing them makes both loops' waits fail, which breaks them.
    asio::post(listener->acc.get_executor(), [listener] {
      boost::system::error_code ec;
      listener->acc.close(ec);
      listener->retry.cancel();
      listener->flush.cancel();
    });
  }
  // Connections are cancelled outside the lock, from the copied list; each one ends through
  // ConnectionFinished.
  for (auto& c : open) c->Cancel();
  fBoundPort = 0;
}

void TSCServerHTTP::WaitStopped() {
  std::unique_lock lock(fSCCLiLock);
  // This waits for the two loops and every connection to end; the predicate also guards against
  // spurious wake-ups.
  fEnded.wait(lock, [this] { return fTasks == 0; });
}
