#pragma once
// TSCServerHTTP: the HTTPS endpoint server of the display's HTTP mode. One endpoint path
// (exact or prefix), allowed methods, bearer tokens, allowed client addresses, a 32 MiB body
// limit, a connection limit and keep-alive; requests that pass every test reach OnRequest,
// which answers when it is ready. Its accept loop and every connection are coroutines on the
// display's network loop, each connection on a strand of its own. The listen port speaks TLS
// only (with scshoUseSSL). Every wait on a client is bounded (THttpTimeouts), so silent or slow
// clients are dropped; stopping closes every connection and waits until each has ended.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "infra/log/refusal_log_limiter.h"
#include "infra/secure/secured_text.h"
#include "net/endpoint_base.h"
#include "net/http/http_auth_throttle.h"
#include "net/http/http_records.h"
#include "net/http/http_request_policy.h"
#include "net/http/known_peers.h"
#include "net/tls/tls_settings.h"

class TNetworkLoop;
namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

TAVRO_EXCEPTION_CLASS(EHttpInvalidOperation, ERQBase);

enum class TSCServerHTTPOpt {
  scshoLogReqRespBase,
  scshoAuthentificate,
  scshoUseSSL,
  scshoKeepAlive,
  scshoClientsAllowedCompulsory
};
using enum TSCServerHTTPOpt;
using TSCServerHTTPOpts = TEnumSet<TSCServerHTTPOpt>;

enum class TAuthListValueMode { alvmClearAndSet, alvmAdd, alvmDelete };
using enum TAuthListValueMode;

// Bodies above this are refused with 413 (exactly this size is accepted).
inline constexpr int64_t kHttpMaxBodySize = 33554432;
// Bodies held at once by all connections: two requests of the largest size. Ten parallel
// 32 MiB bodies must not cost the display gigabytes; past it a request gets 503.
inline constexpr int64_t kHttpBodyBudget = 2 * kHttpMaxBodySize;

// Bounds of every wait on a client.
struct THttpTimeouts {
  std::chrono::milliseconds Handshake{10000};  // TLS handshake (within RequestHead for the first)
  // A complete request head: the first one within this time of the accept (handshake
  // included), later ones within this time of their first byte. Silent and slow clients
  // must not keep a slot from the cash registers for long.
  std::chrono::milliseconds RequestHead{5000};
  std::chrono::milliseconds Body{30000};  // the whole body
  std::chrono::milliseconds Idle{30000};  // keep-alive wait for the next request
  // Sending a response. An answer is a few hundred bytes: a peer that takes none of it for
  // this long does not read, and its connection is only holding a slot.
  std::chrono::milliseconds Write{5000};
  std::chrono::milliseconds Linger{5000};  // closing after a refused, unread body
};

// Called on the network loop for a request that passed the server's checks; must not block.
// `answer` is called exactly once, from any thread, when the answer is known; the connection
// reads nothing more until then. Dropping every copy uncalled closes the connection unanswered.
using THttpAnswerFn = std::function<void(THttpAnswer answer)>;
using THttpHandler = std::function<void(THttpRequest request, THttpAnswerFn answer)>;

class THttpConnection;

// Keeps the logger and the port of the endpoint base; the switch is its own (stopping from a
// handler on the loop must not wait for that handler).
class TSCServerHTTP : public TNetBasePortRQ {
 public:
  explicit TSCServerHTTP(TNetworkLoop& loop);
  // Stops and waits for every connection: never from a thread of the loop.
  ~TSCServerHTTP() override;

  // Raise EHttpInvalidOperation while active.
  void SetHttpEndPoint(std::string_view value);
  std::string HttpEndPoint() const { return fHttpEndPoint; }
  void SetEndpointMode(TEndpointMatch value);
  TEndpointMatch EndpointMode() const { return fEndpointMode; }

  // The port to listen on (no test while active; takes effect at the next start).
  void SetSCServerListenPort(uint16_t port) { SetPortInt(port); }
  uint16_t SCServerListenPort() const { return PortInt(); }
  // The port actually bound while active (differs from SCServerListenPort only for 0).
  uint16_t BoundPort() const { return fBoundPort.load(); }
  bool SCServerActive() const { return fActive.load(); }

  // -1 = no limit. Read at activation. When the limit is reached, a new connection takes the
  // slot of the connection idle longest (keep-alive, still waiting for its first request head,
  // or writing to a peer that does not read); a known register's slot goes only to another
  // known register. A known register that finds every other slot busy takes the slot of a
  // peer that is not a known register even in the middle of its request (closed unanswered);
  // when no slot may go, the newcomer is closed at once.
  void SetSCMaxConnections(int32_t value) { fMaxConnections = value; }
  int32_t SCMaxConnections() const { return fMaxConnections.load(); }
  int32_t ClientCount() const;

  // Set while inactive.
  void SetAllowedClients(std::vector<std::string> clients);
  std::vector<std::string> AllowedClients() const;

  // Encodes the token text (secured text) and changes the accepted list. alvmDelete
  // removes every entry that decodes to the same text (letters without case).
  void SCProcessAuthTokenHash(std::string_view aAuthTokenHash, TAuthListValueMode amode);
  // Key of the tokens (the display's SecuredTextKey); set before the tokens.
  void SetSecuredTextKey(uint32_t key) { fSecuredTextKey = key; }
  size_t AuthTokenCount() const;

  // Switches the server; true when its state now equals avalue. The error's message goes
  // to aerrtext; it is re-raised when aexception is set. A stop from outside the loop
  // returns once every connection has ended; from a handler on the loop it starts the stop
  // and returns at once.
  bool SetSCServerActiveEx(bool avalue, bool aexception, std::string& aerrtext);
  bool TrySetSCServerActive(bool avalue);

  TServerSSLRQ& SCSSL() { return fSCSSL; }
  int64_t BodyBytesInFlight() const { return fBodyInFlight.load(); }

  // Settings below are read by the connections: change them only while inactive.
  int32_t SCClientReadTimeout = -1;  // ms; -1 = the head/body time-outs below
  TSCServerHTTPOpts SCServerHTTPOpts;
  std::string SCSecurityXmlFile;
  THTTPCommandTypes SCAllowedCommands{hcGET};
  THttpHandler OnRequest;
  THttpTimeouts Timeouts;
  // Connections one peer address may hold; -1 = half of SCMaxConnections (at least one),
  // so that one address can never lock the others out; 0 = no such limit.
  int32_t SCMaxConnectionsPerPeer = -1;
  // Bytes of bodies held at once by all connections (<= 0: no budget); see kHttpBodyBudget.
  int64_t SCBodyBudget = kHttpBodyBudget;
  // Throttling of failed bearer authentication per address (applied at start).
  THttpAuthThrottle::TPolicy SCAuthThrottle;
  // TLS 1.2 suites offered (applied at start): sscDefault keeps the library's list, which old
  // registers with CBC suites still reach; sscTLS12ECDHEAEAD offers forward secrecy only.
  TServerSSLCiphers SCTlsCiphers = sscDefault;
  // Peers that authenticated lately; shared with the discovery responder. Never null.
  std::shared_ptr<TKnownPeers> SCKnownPeers = std::make_shared<TKnownPeers>();
  // Address to listen on; empty = every address (IPv6 and IPv4 where available).
  std::string SCListenAddress;

  // A refused request or connection, logged at level 3 (rate-limited per address); also for
  // the handler's own refusals.
  void Refused(std::string_view peer, std::string_view reason) {
    fRefusalLog.Refused(peer, reason);
  }

  // For the connections: credentials, throttle and address checks, then the request policy;
  // logs refusals. `authorization` is the header's value, null without one.
  THttpVerdict JudgeRequest(const THttpRequest& request, const std::string* authorization);
  std::atomic<int64_t>& BodyInFlight() { return fBodyInFlight; }
  // The connection's session has ended; the last thing it does with the server.
  void ConnectionFinished(THttpConnection* conn);

 private:
  struct TListener;

  void Start();
  // Closes the listener and every connection (from any thread); returns at once.
  void BeginStop();
  // Waits until the accept loop and every connection have ended.
  void WaitStopped();
  void OnAccepted(boost::asio::ip::tcp::socket sock);
  // Why a request's credentials are refused; empty when accepted.
  std::string_view CredentialsRefusal(std::string_view scheme, std::string_view data) const;
  bool ClientAllowed(const std::string& remoteIP) const;
  void TaskEnded();

  TNetworkLoop& fLoop;
  TServerSSLRQ fSCSSL;
  std::string fHttpEndPoint;
  std::string rt_eptocompare;
  TEndpointMatch fEndpointMode = emExact;
  std::vector<std::string> FAllowedClients;
  std::atomic<int32_t> fMaxConnections{-1};

  mutable std::mutex fSCAuthLock;
  std::vector<std::string> RT_AuthKeys_BearerEnc;
  std::atomic<uint32_t> fSecuredTextKey{kDefaultSecuredTextKey};

  // Guards the slots and the count of coroutines still running (accept loop, refusal log
  // flush, sessions); fEnded is told when that count falls.
  mutable std::mutex fSCCLiLock;
  std::condition_variable fEnded;
  std::vector<std::shared_ptr<THttpConnection>> fSCClients;  // holding a slot
  int fTasks = 0;
  std::chrono::steady_clock::time_point fLastLimitLog{};
  int32_t fConnLimit = 0;  // 0 = no limit
  int32_t fPeerLimit = 0;  // 0 = no limit
  std::shared_ptr<TListener> fListener;

  std::mutex fSwitchLock;  // one switch at a time from outside the loop
  THttpAuthThrottle fAuthThrottle;
  TRefusalLogLimiter fRefusalLog{"HTTPS refused", [this](std::string_view l) { Log(0, l); }};
  std::atomic<int64_t> fBodyInFlight{0};

  std::atomic<bool> fActive{false};
  std::atomic<uint16_t> fBoundPort{0};
  std::shared_ptr<boost::asio::ssl::context> fTlsContext;
};
