/*
 * Runs the HTTP endpoint server's listener. Start binds the port and runs an accept loop on its
 * own thread and io_context; each accepted socket is admitted or refused under the per-address and
 * total limits and handed to a THttpConnection with its own thread. A connection sits in
 * fSCClients while counted, moves to fClosing when evicted and to fFinished when it ends, and is
 * joined on the accept thread by ReapFinished. Token hashes are kept encoded under fSCAuthLock,
 * the connection lists under fSCCLiLock. Stop closes the acceptor, then cancels and joins every
 * connection and the accept thread.
 */
#include "net/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>

#include "infra/bearer_token.h"
#include "infra/code_page.h"
#include "infra/secured_text.h"
#include "infra/text_util.h"
#include "net/http_connection.h"
#include "net/security_file_summary.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Accept-side state bound to the accept io_context: the listening socket, a timer delaying the
// retry after a failed accept, the timer for periodic refusal log flushes, and whether the bound
// protocol is IPv6.
struct TSCServerHTTP::TAcceptor {
  explicit TAcceptor(asio::io_context& ioc) : acc(ioc), retry(ioc), flush(ioc) {}
  tcp::acceptor acc;
  asio::steady_timer retry;
  asio::steady_timer flush;
  bool v6 = false;
};

namespace {

constexpr auto kLimitLogInterval = std::chrono::milliseconds(5000);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// How often held-back refusal counts are written (each address at most once a minute).
constexpr auto kRefusalFlushInterval = std::chrono::seconds(10);

}  // namespace

TSCServerHTTP::TSCServerHTTP() = default;

TSCServerHTTP::~TSCServerHTTP() {
  ShutDown();  // logs what fails instead of raising
}

void TSCServerHTTP::SetHttpEndPoint(std::string_view value) {
  if (fActive) throw EHttpInvalidOperation("Cannot change HttpEndPoint while the server is active");
  fHttpEndPoint = std::string(value);
  // The normalised form is computed once here, so each request is compared against it without
  // normalising the endpoint again.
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
  // The hash is encoded before the lock is taken; delete mode needs no encoded form. An empty
  // encoded text is never stored.
  std::string encoded =
      amode == alvmDelete ? std::string() : SecuredTextEncode(aAuthTokenHash, fSecuredTextKey);
  std::lock_guard lock(fSCAuthLock);
  switch (amode) {
    case alvmClearAndSet:
      RT_AuthKeys_BearerEnc.clear();
      if (!encoded.empty()) RT_AuthKeys_BearerEnc.push_back(std::move(encoded));
      break;
    case alvmAdd:
      if (!encoded.empty()) RT_AuthKeys_BearerEnc.push_back(std::move(encoded));
      break;
    case alvmDelete:
      // Entries are salted, so they are matched by what they decode to.
      std::erase_if(RT_AuthKeys_BearerEnc, [&](const std::string& entry) {
        // Entries that fail to decode are kept.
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

// Returns an empty view when accepted, otherwise the reason for the log. The scheme is compared
// exactly, so "bearer" is refused, and only the list comparison takes the lock.
std::string_view TSCServerHTTP::CredentialsRefusal(std::string_view scheme,
                                                   std::string_view data) const {
  if (scheme != "Bearer") return "authorization scheme not Bearer";
  if (data.empty() || !DecodeBearerToken(data, fSecuredTextKey)) return "token not readable";
  std::lock_guard lock(fSCAuthLock);
  return BearerTokenAccepted(data, RT_AuthKeys_BearerEnc, fSecuredTextKey) ? std::string_view()
                                                                           : "wrong access code";
}

bool TSCServerHTTP::ClientAllowed(const std::string& remoteIP) const {
  // With an empty list everyone is admitted, unless scshoClientsAllowedCompulsory is set, in which
  // case nobody is. Entries are trimmed and compared ASCII case-insensitively; "*" admits any
  // address.
  if (FAllowedClients.empty()) return !SCServerHTTPOpts.Has(scshoClientsAllowedCompulsory);
  std::string_view ip = TrimControl(remoteIP);
  for (const auto& entry : FAllowedClients) {
    std::string_view e = TrimControl(entry);
    if (e == "*" || AsciiIEquals(e, ip)) return true;
  }
  return false;
}

bool TSCServerHTTP::RunOnUi(const std::function<void()>& fn) {
  const auto handlerThread = std::this_thread::get_id();
  auto job = [&] {
    TWorkerScope scope(*this, handlerThread);
    fn();
  };
  // Without a hand-over, fn runs at once on the calling thread and the call reports success.
  if (!SCUiHandOver) {
    job();
    return true;
  }
  return SCUiHandOver->Run(job);
}

// A failure is returned as false with its text in aerrtext, and is rethrown as well when
// aexception is set.
bool TSCServerHTTP::SetSCServerActiveEx(bool avalue, bool aexception, std::string& aerrtext) {
  try {
    return SetActiveEx(avalue, true);
  } catch (const std::exception& e) {
    aerrtext = e.what();
    if (aexception) throw;
    return false;
  }
}

bool TSCServerHTTP::TrySetSCServerActive(bool avalue) {
  std::string ignored;
  return SetSCServerActiveEx(avalue, false, ignored);
}

void TSCServerHTTP::ApplyActive(bool value, bool raiseErrors) {
  try {
    if (value)
      Start();
    else
      Stop();
  } catch (const std::exception& e) {
    LogError("SCSA", e, kErrIO);
    // The error is logged in either case; raiseErrors only decides whether it also reaches the
    // caller.
    if (raiseErrors) throw;
  }
}

int32_t TSCServerHTTP::CountClients() {
  std::lock_guard lock(fSCCLiLock);
  return static_cast<int32_t>(fSCClients.size());
}

void TSCServerHTTP::Start() {
  if (SCUiHandOver) SCUiHandOver->Reset();
  const int32_t limit = MaxClientsCount();
  fConnLimit = limit < 0 ? 0 : limit;
  // Example: MaxClientsCount 10 with SCMaxConnectionsPerPeer below 0 gives a total limit of 10 and
  // 5 per address; a total of 1 still allows 1 per address; a total of 0 or less leaves both at 0,
  // which AdmitLocked treats as no limit.
  fPeerLimit = SCMaxConnectionsPerPeer >= 0 ? SCMaxConnectionsPerPeer
               : fConnLimit > 0             ? std::max(1, fConnLimit / 2)
                                            : 0;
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

  // The io_context and acceptor are built locally and moved into the members only once listening
  // succeeds, so a failed bind throws before the accept members change.
  auto ioc = std::make_unique<asio::io_context>(1);
  auto acceptor = std::make_unique<TAcceptor>(*ioc);
  const uint16_t port = PortInt();
  boost::system::error_code ec;
  // Closes any earlier attempt first so it can be retried on the same acceptor; a failing
  // reuse_address option is ignored.
  auto openAndBind = [&](const tcp::endpoint& ep, bool dualStack) {
    acceptor->acc.close(ec);
    acceptor->acc.open(ep.protocol(), ec);
    if (ec) return false;
    if (dualStack) acceptor->acc.set_option(asio::ip::v6_only(false), ec);
    acceptor->acc.set_option(asio::socket_base::reuse_address(true), ec);
    acceptor->acc.bind(ep, ec);
    if (ec) return false;
    acceptor->acc.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
  };
  bool ok;
  if (SCListenAddress.empty()) {
    // Without a listen address, a dual-stack IPv6 socket taking IPv4 as well is tried first, then
    // plain IPv4 when that fails.
    ok = openAndBind(tcp::endpoint(tcp::v6(), port), true);
    if (!ok) ok = openAndBind(tcp::endpoint(tcp::v4(), port), false);
  } else {
    auto addr = asio::ip::make_address(SCListenAddress, ec);
    if (ec) throw ENetBindError("Invalid listen address " + SCListenAddress);
    ok = openAndBind(tcp::endpoint(addr, port), false);
  }
  if (!ok) {
    // ec still holds the error of the last attempt.
    throw ENetBindError("Cannot listen on port " + std::to_string(port) + ": " + ec.message());
  }
  acceptor->v6 = acceptor->acc.local_endpoint().protocol() == tcp::v6();
  // The port actually bound, which differs from PortInt when that is 0 and the system picks one.
  fBoundPort = acceptor->acc.local_endpoint().port();
  fTlsContext = std::move(tls);
  fAcceptIoc = std::move(ioc);
  fAcceptor = std::move(acceptor);
  // fActive must be true before DoAccept, which otherwise returns at once; the first accept and
  // flush are queued before the thread starts running the io_context.
  fActive = true;
  DoAccept();
  FlushRefusalLog();
  fAcceptThread = std::thread([this] {
    TWorkerScope scope(*this);
    try {
      fAcceptIoc->run();
    } catch (const std::exception& e) {
      LogError("SCACC", e, kErrApplication);
    }
  });
}

void TSCServerHTTP::DoAccept() {
  if (!fActive) return;  // stopped by a handler on this thread (OnClientConnected)
  fAcceptor->acc.async_accept([this](boost::system::error_code ec, tcp::socket sock) {
    // operation_aborted comes from Stop closing the acceptor; the loop ends without being
    // re-armed.
    if (!fActive || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors and the like: try again shortly instead of spinning.
      fAcceptor->retry.expires_after(kAcceptRetry);
      fAcceptor->retry.async_wait([this](boost::system::error_code tec) {
        if (!tec && fActive) DoAccept();
      });
      return;
    }
    // Finished connections are also joined here, whenever a socket arrives.
    ReapFinished();
    boost::system::error_code pec;
    const auto remote = sock.remote_endpoint(pec);
    // If the peer is already gone, the connection is judged and recorded under an empty address.
    const std::string peer = pec ? std::string() : HttpPeerAddress(remote.address());
    std::shared_ptr<THttpConnection> conn, victim;
    std::string_view refusal;
    {
      std::lock_guard lock(fSCCLiLock);
      // The check and the insertion share one lock hold, so the count that was checked is the
      // count that gets updated.
      if (AdmitLocked(peer, victim, refusal)) {
        conn = std::make_shared<THttpConnection>(*this, fTlsContext, peer);
        fSCClients.push_back(conn);
      }
    }
    // The victim is cancelled outside the lock; it stays in fClosing until its thread reports
    // finished.
    if (victim) {
      victim->Cancel();
      Refused(victim->Client().RemoteIP, "idle connection closed for a new one");
    }
    if (!conn) {
      boost::system::error_code cec;
      sock.close(cec);  // accepted and closed at once, without an answer
      Refused(peer, refusal);
      auto now = std::chrono::steady_clock::now();
      // However many sockets are refused, the limit message is logged at most once every 5
      // seconds.
      if (now - fLastLimitLog >= kLimitLogInterval) {
        fLastLimitLog = now;
        LogP(kErrCannotConnect, "MaxConnections (" + std::to_string(fConnLimit) + ")");
      }
    } else {
      try {
        // release hands the descriptor over, so the socket object no longer closes it.
        conn->Start(sock.release(), fAcceptor->v6);
      } catch (const std::exception& e) {
        LogError("SCACC", e, kErrApplication);
        std::lock_guard lock(fSCCLiLock);
        fSCClients.remove(conn);  // no thread was started
        conn.reset();
      }
      try {
        // A failing handler must neither end the accept loop nor free a running connection.
        if (conn) NotifyClientConnected(this, conn->Client().RemoteIP);
      } catch (const std::exception& e) {
        LogError("SCACC", e, kErrApplication);
      }
    }
    // Re-armed after every accepted socket, whether it was admitted or refused.
    DoAccept();
  });
}

bool TSCServerHTTP::AdmitLocked(const std::string& peer, std::shared_ptr<THttpConnection>& victim,
                                std::string_view& reason) {
  // The per-address limit is checked first. Example: with 5 per address and the address holding 5,
  // only its own oldest idle connection may go; if none is idle it is refused even when the total
  // is below its limit.
  if (fPeerLimit > 0) {
    const auto held = std::count_if(fSCClients.begin(), fSCClients.end(),
                                    [&](const auto& c) { return c->Client().RemoteIP == peer; });
    if (held >= fPeerLimit) {
      // The address gives up one of its own idle connections, never another address's.
      victim = EvictIdleLocked(&peer);
      if (!victim) reason = "address holds its share of the connections";
      return victim != nullptr;
    }
  }
  // Below the address share but at the total limit, the oldest idle connection of any address is
  // given up.
  if (fConnLimit > 0 && static_cast<int32_t>(fSCClients.size()) >= fConnLimit) {
    victim = EvictIdleLocked(nullptr);
    if (!victim) reason = "every connection is in a request";
    return victim != nullptr;
  }
  return true;
}

// Must be called with fSCCLiLock held. Candidates are tried oldest idle first; TryEvict loses to a
// connection that has just begun a request, and the next is tried. The winner leaves fSCClients,
// so it no longer counts against the limits, but stays in fClosing, so Stop still cancels and
// joins it.
std::shared_ptr<THttpConnection> TSCServerHTTP::EvictIdleLocked(const std::string* peer) {
  std::vector<std::shared_ptr<THttpConnection>> idle;
  for (const auto& c : fSCClients) {
    if (c->IsIdle() && (!peer || c->Client().RemoteIP == *peer)) idle.push_back(c);
  }
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->IdleSince() < b->IdleSince(); });
  for (auto& c : idle) {
    if (!c->TryEvict()) continue;  // its request head arrived just now
    fSCClients.remove(c);
    fClosing.push_back(c);
    return c;
  }
  return nullptr;
}

void TSCServerHTTP::ConnectionFinished(THttpConnection* conn) {
  std::string host;
  bool counted = false;
  {
    std::lock_guard lock(fSCCLiLock);
    auto same = [conn](const auto& c) { return c.get() == conn; };
    // A connection found in neither list is neither queued for joining nor announced again, so
    // each counted connection is reported disconnected once.
    if (auto it = std::find_if(fSCClients.begin(), fSCClients.end(), same);
        it != fSCClients.end()) {
      counted = true;
      host = (*it)->Client().RemoteIP;
      fFinished.push_back(std::move(*it));
      fSCClients.erase(it);
    } else if (auto ct = std::find_if(fClosing.begin(), fClosing.end(), same);
               ct != fClosing.end()) {
      counted = true;
      host = (*ct)->Client().RemoteIP;
      fFinished.push_back(std::move(*ct));
      fClosing.erase(ct);
    }
  }
  if (!counted) return;
  // Joined on the accept thread (never from its own thread), so that its thread is not kept
  // until the next connection arrives.
  if (fAcceptIoc) asio::post(*fAcceptIoc, [this] { ReapFinished(); });
  NotifyClientDisconnected(this, host);
}

// Writes held-back refusal counts, then re-arms itself every 10 seconds while active; Stop cancels
// the timer and does a last forced flush.
void TSCServerHTTP::FlushRefusalLog() {
  fRefusalLog.Flush();
  fAcceptor->flush.expires_after(kRefusalFlushInterval);
  fAcceptor->flush.async_wait([this](boost::system::error_code ec) {
    if (!ec && fActive) FlushRefusalLog();
  });
}

void TSCServerHTTP::ReapFinished() {
  std::vector<std::shared_ptr<THttpConnection>> done;
  {
    std::lock_guard lock(fSCCLiLock);
    // Joins run outside the lock, so a thread that needs fSCCLiLock is not held up by a join.
    done.swap(fFinished);
  }
  for (auto& c : done) c->Join();
}

void TSCServerHTTP::Stop() {
  // Returns at once when the server never started or has already stopped, as when the destructor
  // calls it after an earlier Stop.
  if (!fActive && !fAcceptThread.joinable()) return;
  fActive = false;
  if (fAcceptIoc) {
    // The acceptor and timers belong to the accept io_context, so they are closed on its thread;
    // once the pending accept and waits end, run returns and the accept thread ends.
    asio::post(*fAcceptIoc, [acceptor = fAcceptor.get()] {
      boost::system::error_code ec;
      acceptor->acc.close(ec);
      acceptor->retry.cancel();
      acceptor->flush.cancel();
    });
  }
  const auto acceptThread = fAcceptThread.get_id();
  // Called from the accept thread itself, this join is skipped and left to JoinWorker at the end.
  if (fAcceptThread.joinable() && acceptThread != std::this_thread::get_id()) fAcceptThread.join();

  std::vector<std::shared_ptr<THttpConnection>> all;
  {
    std::lock_guard lock(fSCCLiLock);
    // Counted, evicted and finished connections are all gathered, so none is left running.
    all.assign(fSCClients.begin(), fSCClients.end());
    all.insert(all.end(), fClosing.begin(), fClosing.end());
    all.insert(all.end(), fFinished.begin(), fFinished.end());
  }
  if (SCUiHandOver) SCUiHandOver->Abort();  // handlers waiting for the UI thread give up
  // All connections are cancelled before any is joined, so they shut down together rather than one
  // after another.
  for (auto& c : all) c->Cancel();
  for (auto& c : all) JoinWorker(c->ThreadId(), [c] { c->Join(); });
  {
    std::lock_guard lock(fSCCLiLock);
    fSCClients.clear();
    fClosing.clear();
    fFinished.clear();
  }
  // true forces out every held-back count, not only those whose interval has passed.
  fRefusalLog.Flush(std::chrono::steady_clock::now(), true);
  // Stopped from the accept thread (inside its loop), the loop and the acceptor must outlive
  // this call: they go with the thread.
  struct TAcceptLoop {
    std::thread thread;
    std::unique_ptr<asio::io_context> ioc;
    std::unique_ptr<TAcceptor> acceptor;
  };
  auto loop = std::make_shared<TAcceptLoop>(
      TAcceptLoop{std::move(fAcceptThread), std::move(fAcceptIoc), std::move(fAcceptor)});
  JoinWorker(acceptThread, [loop] {
    if (loop->thread.joinable()) loop->thread.join();
  });
  fBoundPort = 0;
}
