#pragma once
// TSCServerHTTP: the HTTPS endpoint server of the display's HTTP mode. One endpoint path
// (exact or prefix), allowed methods, bearer tokens, allowed client addresses, a 32 MiB body
// limit, a connection limit and keep-alive; requests that pass every test reach
// OnServerClientRecSendData in the connection's own thread. The listen port speaks TLS only
// (with scshoUseSSL). Every wait on a client is bounded (THttpTimeouts), so silent or slow
// clients are dropped and stopping the server closes every connection and joins its thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "infra/refusal_log_limiter.h"
#include "infra/secured_text.h"
#include "infra/ui_hand_over.h"
#include "net/endpoint_base.h"
#include "net/http_auth_throttle.h"
#include "net/http_records.h"
#include "net/known_peers.h"
#include "net/tls_settings.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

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
  std::chrono::milliseconds Body{30000};   // the whole body
  std::chrono::milliseconds Idle{30000};   // keep-alive wait for the next request
  std::chrono::milliseconds Write{30000};  // sending a response
  std::chrono::milliseconds Linger{5000};  // closing after a refused, unread body
};

class THttpConnection;

// One open connection, as the request handler sees it.
class TSCServerClient {
 public:
  explicit TSCServerClient(THttpConnection* link) : AContextLink(link) {}

  THttpConnection* AContextLink;
  // Records of the request being handled; null between requests.
  THTTPRequestInfo* ARequestLink = nullptr;
  THTTPResponseInfo* AResponseLink = nullptr;
  std::string RemoteIP;
  uint16_t RemotePort = 0;

  // A raw header of the current request; empty without a request.
  std::string GetRequestHeaderValue(std::string_view aname) const;
  // The connection's socket is open.
  bool CheckClientConnectedAndAlive() const;
};

using TSCServerClientRecSendDataEvent =
    std::function<void(TSCServerClient& aserverclient, THTTPRequestInfo& ARequestInfo,
                       THTTPResponseInfo& AResponseInfo)>;

class TSCServerHTTP : public TNetServerBaseRQCnt {
 public:
  TSCServerHTTP();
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
  bool SCServerActive() { return Active(); }

  // -1 = no limit. Read at activation. When the limit is reached, a new connection takes the
  // slot of the connection idle longest (keep-alive, or still waiting for its first request
  // head); only when every connection is in a request is it closed at once.
  void SetSCMaxConnections(int32_t value) { SetMaxClientsCount(value); }
  int32_t SCMaxConnections() const { return MaxClientsCount(); }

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
  // to aerrtext; it is re-raised when aexception is set.
  bool SetSCServerActiveEx(bool avalue, bool aexception, std::string& aerrtext);
  bool TrySetSCServerActive(bool avalue);

  TServerSSLRQ& SCSSL() { return fSCSSL; }
  int64_t BodyBytesInFlight() const { return fBodyInFlight.load(); }

  // Settings below are read by connection threads: change them only while inactive.
  int32_t SCClientReadTimeout = -1;  // ms; -1 = the head/body time-outs below
  TSCServerHTTPOpts SCServerHTTPOpts;
  std::string SCSecurityXmlFile;
  THTTPCommandTypes SCAllowedCommands{hcGET};
  TSCServerClientRecSendDataEvent OnServerClientRecSendData;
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
  // Hand-over the request handler uses to reach the UI thread (optional). Stopping aborts
  // it before joining the connection threads, so a UI thread that stops the server while a
  // handler waits for it cannot dead-lock; starting resets it.
  TUiHandOver* SCUiHandOver = nullptr;
  // Runs fn through SCUiHandOver (at once without one) for a request handler, which waits
  // for it; false when abandoned. A job that stops the server does not wait for its handler.
  bool RunOnUi(const std::function<void()>& fn);

 protected:
  void PrepareBindings(bool) override {}
  void ApplyActive(bool value, bool raiseErrors) override;
  bool QueryActive() override { return fActive.load(); }
  int32_t CountClients() override;

 private:
  friend class THttpConnection;

  void Start();
  void Stop();
  void DoAccept();
  void OnAccepted(int nativeSocket, bool v6);
  void ConnectionFinished(THttpConnection* conn);
  void ReapFinished();
  void FlushRefusalLog();
  // Under fSCCLiLock: whether a new connection from `peer` comes in; `victim` is the idle
  // connection that gives its slot up, `reason` why it is refused.
  bool AdmitLocked(const std::string& peer, std::shared_ptr<THttpConnection>& victim,
                   std::string_view& reason);
  // Under fSCCLiLock: closes the connection idle longest (of `peer` only, when given).
  std::shared_ptr<THttpConnection> EvictIdleLocked(const std::string* peer);
  // Why a request's credentials are refused; empty when accepted.
  std::string_view CredentialsRefusal(std::string_view scheme, std::string_view data) const;
  // A refused request or connection, logged at level 3 (rate-limited per address).
  void Refused(std::string_view peer, std::string_view reason) {
    fRefusalLog.Refused(peer, reason);
  }
  bool ClientAllowed(const std::string& remoteIP) const;

  TServerSSLRQ fSCSSL;
  std::string fHttpEndPoint;
  std::string rt_eptocompare;
  TEndpointMatch fEndpointMode = emExact;
  std::vector<std::string> FAllowedClients;

  mutable std::mutex fSCAuthLock;
  std::vector<std::string> RT_AuthKeys_BearerEnc;
  std::atomic<uint32_t> fSecuredTextKey{kDefaultSecuredTextKey};

  mutable std::mutex fSCCLiLock;
  std::list<std::shared_ptr<THttpConnection>> fSCClients;
  std::vector<std::shared_ptr<THttpConnection>> fClosing;  // gave their slot up, still ending
  std::vector<std::shared_ptr<THttpConnection>> fFinished;
  std::chrono::steady_clock::time_point fLastLimitLog{};
  int32_t fPeerLimit = 0;  // 0 = no limit

  THttpAuthThrottle fAuthThrottle;
  TRefusalLogLimiter fRefusalLog{"HTTPS refused", [this](std::string_view l) { Log(0, l); }};
  std::atomic<int64_t> fBodyInFlight{0};

  std::atomic<bool> fActive{false};
  std::atomic<uint16_t> fBoundPort{0};
  int32_t fConnLimit = 0;  // 0 = no limit
  std::shared_ptr<boost::asio::ssl::context> fTlsContext;
  std::unique_ptr<boost::asio::io_context> fAcceptIoc;
  struct TAcceptor;
  std::unique_ptr<TAcceptor> fAcceptor;
  std::thread fAcceptThread;
};
