#pragma once
// The TCP stream server: accepts on the port (IPv4 and, where available, IPv6), runs every
// connection in a thread of its own and hands the application one link per connection in
// OnServerThreadRun; the connection is closed when the event returns.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "infra/refusal_log_limiter.h"
#include "infra/ui_dispatcher.h"
#include "infra/ui_hand_over.h"
#include "net/endpoint_base.h"
#include "net/tcp_link.h"

struct TTcpBinding {
  std::string IP;  // "0.0.0.0" / "::" for any local address
  uint16_t Port = 0;
  TIPVersion Version = ipvIPv4;
};

enum class TSSLRQOption { soUseSSL };
using enum TSSLRQOption;
using TSSLRQOptions = TEnumSet<TSSLRQOption>;

// The listening part: bindings, accept thread, one thread per connection. `OnExecute` runs
// in the connection's thread once the connection is accepted.
class TNetServerBaseSSLRQ : public TNetServerBaseRQCnt {
 public:
  using TExecute = std::function<void(const std::shared_ptr<TTcpConnectionContext>& context)>;
  using TExceptionCustom = std::function<void(const std::string& peer, const std::exception& e)>;

  TNetServerBaseSSLRQ();
  ~TNetServerBaseSSLRQ() override;

  TExecute OnExecute;
  TExceptionCustom OnExceptionCustom;
  // TLS is not offered on the plain TCP server; activation with soUseSSL fails.
  TSSLRQOptions OptionsCom;

  bool ActiveAndBound(bool fTestOnlyIPV4Bindings);
  uint16_t GetServerFirstBindingPort();
  std::vector<TTcpBinding> Bindings();
  // Connections beyond this are accepted and closed at once; 0 = no limit.
  void SetConnectionLimit(int32_t limit) { fConnectionLimit = limit; }
  int32_t ConnectionLimit() const { return fConnectionLimit.load(); }
  // Every connection costs a thread and a few descriptors, and clients may stay connected all
  // day without sending: at this many connections a new one takes the place of the longest-
  // idle one, and one peer address holds at most half of them (its own longest-idle
  // connection makes room). Nothing is closed below the cap. 0 = no cap. The cap is also
  // kept below what the process's open-file limit allows.
  void SetIdleEvictionCap(int32_t cap) { fEvictionCap = cap < 0 ? 0 : cap; }
  int32_t IdleEvictionCap() const { return fEvictionCap.load(); }
  // The cap in force: the set one, lowered to fit the open-file limit.
  int32_t EffectiveEvictionCap() const;

 protected:
  void PortChanged() override;
  void PrepareBindings(bool clear) override;
  void ApplyActive(bool value, bool raiseErrors) override;
  bool QueryActive() override;
  int32_t CountClients() override;
  void StoreMaxClientsCount(int32_t value) override;

 private:
  struct TAcceptor;
  void Activate();
  void Deactivate();
  void StartAccept(TAcceptor& acceptor);
  void OnAccepted(const std::shared_ptr<TTcpConnectionContext>& context);
  void ConnectionThread(std::shared_ptr<TTcpConnectionContext> context);
  void ReapFinished();
  // Makes room for `context` under the eviction cap (fConnLock held).
  void EvictForNewConnection(const TTcpConnectionContext& context);
  void LogAcceptError(const std::string& what);

  mutable std::mutex fStateLock;
  std::vector<TTcpBinding> fBindings;
  boost::asio::io_context fAcceptIoc;
  std::vector<std::unique_ptr<TAcceptor>> fAcceptors;
  std::thread fAcceptThread;
  bool fActive = false;
  std::mutex fConnLock;
  std::list<std::shared_ptr<TTcpConnectionContext>> fConnections;
  int64_t fLastLimitLog = 0;
  int64_t fLastEvictLog = 0;
  int64_t fEvictedSinceLog = 0;
  int64_t fLastAcceptErrorLog = 0;
  std::atomic<int32_t> fConnectionLimit{0};
  std::atomic<int32_t> fEvictionCap{0};
  // A flood of oversized payloads must not flood the log.
  TRefusalLogLimiter fOversizeLog{"TCP payload dropped from",
                                  [this](std::string_view l) { Log(kErrReadTooMuch, l); }};
};

enum class TServerTcpOption {
  stoIndyServerSkipZeroLength,
  stoNoCloseSocketAfter,
  stoNoCloseSocketAfterZeroLength,
};
using enum TServerTcpOption;
using TServerTcpOptions = TEnumSet<TServerTcpOption>;

using TTCPServerRQClientEvent = std::function<void(TTcpServerClientBaseLinkRQ& ServerClient)>;

class TTCPServerRQBaseIndy : public TNetServerBaseRQCnt {
 public:
  // dispatcher: the user-interface thread RunOnUi hands work to (null: the calling thread).
  explicit TTCPServerRQBaseIndy(TUiDispatcher* dispatcher);
  ~TTCPServerRQBaseIndy() override;

  // Runs in the connection's thread, once per connection.
  TTCPServerRQClientEvent OnServerThreadRun;
  TServerTcpOptions ServerTcpOptions;

  // Synchronous hand-over for OnServerThreadRun handlers. Unlike a plain RunSync it gives up
  // (returns False) when the server is being stopped, so that the UI thread may stop the
  // server while a connection waits for it.
  bool RunOnUi(const std::function<void()>& fn);

  bool ActiveAndBound(bool fTestOnlyIPV4Bindings) {
    return fServer.ActiveAndBound(fTestOnlyIPV4Bindings);
  }
  uint16_t GetServerFirstBindingPort() { return fServer.GetServerFirstBindingPort(); }
  TNetServerBaseSSLRQ& ServerBase() { return fServer; }

 protected:
  void PortChanged() override;
  void PrepareBindings(bool /*clear*/) override {}
  void ApplyActive(bool value, bool raiseErrors) override;
  bool QueryActive() override { return fServer.Active(); }
  int32_t CountClients() override { return fServer.ClientCount(); }
  void StoreMaxClientsCount(int32_t value) override;

 private:
  void ThreadRun(const std::shared_ptr<TTcpConnectionContext>& context);

  TUiHandOver fHandOver;
  TNetServerBaseSSLRQ fServer;
};
