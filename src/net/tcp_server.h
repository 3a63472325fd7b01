#pragma once
// The TCP stream server: accepts on the port (IPv4 and, where available, IPv6) and runs each
// connection as a coroutine session on the network loop. A session hands on everything that
// has arrived when it reads (a document written at once arrives whole, up to
// kMaxTcpPayloadBytes), then reads no further until its payload has been taken, so the
// payloads of one connection are applied in order and a slow display slows the sender.
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "infra/log/refusal_log_limiter.h"
#include "net/endpoint_base.h"

class TNetworkLoop;

// The most one connection hands on as one payload: far larger than any real display document
// (a long receipt is some tens of KiB); without it one sender could fill the memory.
inline constexpr size_t kMaxTcpPayloadBytes = size_t{1} << 20;

struct TTcpBinding {
  std::string IP;  // "0.0.0.0" / "::" for any local address
  uint16_t Port = 0;
  TIPVersion Version = ipvIPv4;
};

class TTcpServer : public TNetServerBaseRQCnt {
 public:
  // What the application says of one payload: read on, or close the connection; an error
  // it met is logged by the server, and the connection closed.
  struct TVerdict {
    bool ReadOn = false;
    std::exception_ptr Error;
  };
  // Called on the loop with one payload and the sender's address. `done` must follow once,
  // from any thread, when the connection may read again. A dropped `done` closes it.
  using TOnPayload = std::function<void(std::string payload, const TNetIPAddress& remote,
                                        std::function<void(TVerdict)> done)>;

  explicit TTcpServer(TNetworkLoop& loop);
  ~TTcpServer() override;

  // Set while stopped.
  TOnPayload OnPayload;

  bool ActiveAndBound(bool testOnlyIPv4Bindings);
  uint16_t GetServerFirstBindingPort();
  std::vector<TTcpBinding> Bindings();
  // Clients may stay connected all day without sending: at this many connections a new one
  // takes the place of the longest-idle one, and one peer address holds at most half of them
  // (its own longest-idle connection makes room). Nothing is closed below the cap. 0 = no
  // cap. The cap is also kept below what the process's open-file limit allows.
  void SetIdleEvictionCap(int32_t cap) { fEvictionCap = cap < 0 ? 0 : cap; }
  // The cap in force: the set one, lowered to fit the open-file limit.
  int32_t EffectiveEvictionCap() const;

  struct TConnection;

 protected:
  void PortChanged() override;
  void PrepareBindings(bool clear) override;
  void ApplyActive(bool value, bool raiseErrors) override;
  bool QueryActive() override;
  int32_t CountClients() override;
  void WaitStopped() override;
  bool InLoop() const override;

 private:
  struct TAcceptor;
  void Activate();
  void Deactivate();
  void Accepted(boost::asio::ip::tcp::socket socket);
  // Makes room for `peer` under the eviction cap (fConnLock held).
  void EvictForNewConnection(const std::string& peer);
  void SessionEnded(const std::shared_ptr<TConnection>& c);
  // Until every accept loop and session has ended; at once in a loop thread.
  void WaitForSessions();
  void LogAcceptError(const std::string& what);

  TNetworkLoop& fLoop;
  mutable std::mutex fStateLock;
  std::vector<TTcpBinding> fBindings;
  std::vector<std::shared_ptr<TAcceptor>> fAcceptors;
  bool fActive = false;
  // Sessions still running (accept loops and connections); Deactivate waits for zero.
  std::mutex fConnLock;
  std::condition_variable fConnEnded;
  std::list<std::shared_ptr<TConnection>> fConnections;
  int32_t fRunningAcceptors = 0;
  bool fAccepting = false;  // new connections are taken (false while stopping)
  int64_t fLastEvictLog = 0;
  int64_t fEvictedSinceLog = 0;
  int64_t fLastAcceptErrorLog = 0;
  std::atomic<int32_t> fEvictionCap{0};
  // A flood of oversized payloads must not flood the log.
  TRefusalLogLimiter fOversizeLog{"TCP payload dropped from",
                                  [this](std::string_view l) { Log(kErrReadTooMuch, l); }};
};
