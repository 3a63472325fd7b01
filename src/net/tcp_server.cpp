#include "net/tcp_server.h"

#include <sys/resource.h>

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include "net/net_address.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// Each connection holds its socket, an io_context's descriptors and a thread; this many
// descriptors per connection are reserved when the open-file limit caps the connections.
constexpr int64_t kDescriptorsPerConnection = 5;
// Descriptors left for everything else in the process (the window, the web view, logs).
constexpr int64_t kDescriptorsReserved = 256;
// After a failed accept (out of descriptors or memory) the next try waits this long, so a
// pending connection the system cannot give us does not spin the accept thread.
constexpr int kAcceptRetryMs = 100;
// Eviction and accept-error lines: at most one per this many ms, with a count.
constexpr int64_t kTcpLogIntervalMs = 5000;
}  // namespace

struct TNetServerBaseSSLRQ::TAcceptor {
  explicit TAcceptor(asio::io_context& ioc) : acceptor(ioc), retry(ioc) {}
  tcp::acceptor acceptor;
  asio::steady_timer retry;
};

TNetServerBaseSSLRQ::TNetServerBaseSSLRQ() = default;

TNetServerBaseSSLRQ::~TNetServerBaseSSLRQ() {
  ShutDown();
}

std::vector<TTcpBinding> TNetServerBaseSSLRQ::Bindings() {
  std::lock_guard lock(fStateLock);
  return fBindings;
}

void TNetServerBaseSSLRQ::PortChanged() {
  if (QueryActive()) throw ENetCannotChangePortWhenActive("Cannot change port when server active");
  std::lock_guard lock(fStateLock);
  fBindings.clear();
}

void TNetServerBaseSSLRQ::PrepareBindings(bool clear) {
  std::lock_guard lock(fStateLock);
  if (clear) fBindings.clear();
  if (!fBindings.empty()) return;
  fBindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  if (NetIPv6Available()) fBindings.push_back({"::", fPort, ipvIPv6});
}

bool TNetServerBaseSSLRQ::QueryActive() {
  std::lock_guard lock(fStateLock);
  return fActive;
}

bool TNetServerBaseSSLRQ::ActiveAndBound(bool fTestOnlyIPV4Bindings) {
  std::lock_guard lock(fStateLock);
  if (!fActive || fAcceptors.empty()) return false;
  for (auto& a : fAcceptors) {
    boost::system::error_code ec;
    auto ep = a->acceptor.local_endpoint(ec);
    if (fTestOnlyIPV4Bindings && !ec && ep.address().is_v6()) continue;
    if (ec || !a->acceptor.is_open()) return false;
  }
  return true;
}

uint16_t TNetServerBaseSSLRQ::GetServerFirstBindingPort() {
  std::lock_guard lock(fStateLock);
  if (fAcceptors.empty()) return fBindings.empty() ? 0 : fBindings.front().Port;
  boost::system::error_code ec;
  auto ep = fAcceptors.front()->acceptor.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

int32_t TNetServerBaseSSLRQ::CountClients() {
  std::lock_guard lock(fConnLock);
  int32_t n = 0;
  for (auto& c : fConnections)
    if (!c->finished && !c->evicted) ++n;
  return n;
}

int32_t TNetServerBaseSSLRQ::EffectiveEvictionCap() const {
  int64_t cap = fEvictionCap;
  if (cap <= 0) return 0;
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    const int64_t fit =
        (static_cast<int64_t>(rl.rlim_cur) - kDescriptorsReserved) / kDescriptorsPerConnection;
    cap = std::min(cap, std::max<int64_t>(fit, 2));
  }
  return static_cast<int32_t>(cap);
}

void TNetServerBaseSSLRQ::StoreMaxClientsCount(int32_t value) {
  fMaxClientsCount = value;
  fConnectionLimit = value < 0 ? 0 : value;
}

void TNetServerBaseSSLRQ::ApplyActive(bool value, bool raiseErrors) {
  const bool before = QueryActive();
  try {
    if (value) {
      if (OptionsCom.Has(soUseSSL)) throw ENetBase("TLS is not available on the TCP server");
      if (before && !ActiveAndBound(true)) Deactivate();
      if (!QueryActive()) Activate();
    } else {
      Deactivate();
    }
  } catch (const std::exception& e) {
    LogError("SAV", e, kErrIO);
    if (raiseErrors) throw;
  }
  if (NetBaseRQLogOptions.Has(nbloLogSetActive) && value != before) {
    const bool active = QueryActive();
    if (value)
      Log(0, "Set TCP Active on Port: " + PortStr() + (active ? " OK" : " FAILED"));
    else
      Log(0, "TCP stopped on Port: " + PortStr() + (active ? " FAILED" : " OK"));
  }
}

void TNetServerBaseSSLRQ::Activate() {
  std::vector<TTcpBinding> bindings = Bindings();
  if (bindings.empty()) bindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  std::vector<std::unique_ptr<TAcceptor>> acceptors;
  for (const auto& b : bindings) {
    auto a = std::make_unique<TAcceptor>(fAcceptIoc);
    tcp::endpoint ep(asio::ip::make_address(b.IP), b.Port);
    a->acceptor.open(ep.protocol());
    if (ep.address().is_v6()) a->acceptor.set_option(asio::ip::v6_only(true));
#ifndef _WIN32
    // Lets a restart bind while old connections linger in TIME_WAIT; on Windows the same
    // option would let two servers share the port.
    a->acceptor.set_option(asio::socket_base::reuse_address(true));
#endif
    a->acceptor.bind(ep);  // throws on a port in use; opened acceptors close with `acceptors`
    a->acceptor.listen();
    acceptors.push_back(std::move(a));
  }
  {
    std::lock_guard lock(fStateLock);
    fAcceptors = std::move(acceptors);
    for (auto& a : fAcceptors) StartAccept(*a);
    fActive = true;
  }
  fAcceptIoc.restart();
  fAcceptThread = std::thread([this] {
    TWorkerScope scope(*this);
    fAcceptIoc.run();
  });
}

void TNetServerBaseSSLRQ::StartAccept(TAcceptor& a) {
  std::shared_ptr<TTcpConnectionContext> context;
  try {
    // The context's io_context takes descriptors of its own: at the open-file limit this
    // throws, and that must not end the accept thread.
    context = std::make_shared<TTcpConnectionContext>();
  } catch (const std::exception& e) {
    LogAcceptError(e.what());
  }
  if (!context) {
    a.retry.expires_after(std::chrono::milliseconds(kAcceptRetryMs));
    a.retry.async_wait([this, &a](const boost::system::error_code& ec) {
      if (!ec && a.acceptor.is_open()) StartAccept(a);
    });
    return;
  }
  a.acceptor.async_accept(context->socket,
                          [this, &a, context](const boost::system::error_code& ec) {
                            if (ec == asio::error::operation_aborted || !a.acceptor.is_open())
                              return;
                            if (!ec) {
                              OnAccepted(context);
                              StartAccept(a);
                              return;
                            }
                            // Out of descriptors, memory or buffers: log, wait a moment and accept
                            // again.
                            LogAcceptError(ec.message());
                            a.retry.expires_after(std::chrono::milliseconds(kAcceptRetryMs));
                            a.retry.async_wait([this, &a](const boost::system::error_code& e2) {
                              if (!e2 && a.acceptor.is_open()) StartAccept(a);
                            });
                          });
}

void TNetServerBaseSSLRQ::LogAcceptError(const std::string& what) {
  const int64_t now = NetTickCount64();
  if (fLastAcceptErrorLog != 0 && now - fLastAcceptErrorLog < kTcpLogIntervalMs) return;
  fLastAcceptErrorLog = now;
  Log(kErrGeneral, "Accept failed: " + what);
}

void TNetServerBaseSSLRQ::OnAccepted(const std::shared_ptr<TTcpConnectionContext>& context) {
  ReapFinished();
  const int32_t limit = fConnectionLimit;
  if (limit > 0 && CountClients() >= limit) {
    boost::system::error_code ignored;
    context->socket.close(ignored);
    const int64_t now = NetTickCount64();
    if (fLastLimitLog == 0 || now - fLastLimitLog >= 5000) {
      fLastLimitLog = now;
      Log(kErrCannotConnect, "MaxConnections (" + std::to_string(limit) + ")");
    }
    return;
  }
  boost::system::error_code ec;
  auto remote = context->socket.remote_endpoint(ec);
  context->peer = ec ? std::string() : remote.address().to_string();
  context->lastActivityMs = NetTickCount64();
  context->onOversized = [this](const std::string& peer) {
    fOversizeLog.Refused(peer, "more than " + std::to_string(kMaxTcpPayloadBytes) +
                                   " bytes without a pause, connection closed");
  };
  std::lock_guard lock(fConnLock);
  EvictForNewConnection(*context);
  fConnections.push_back(context);
  try {
    context->thread = std::thread([this, context] { ConnectionThread(context); });
  } catch (const std::exception& e) {
    fConnections.pop_back();
    LogError("AEG", e, kErrApplication);
  }
}

void TNetServerBaseSSLRQ::EvictForNewConnection(const TTcpConnectionContext& context) {
  const int32_t cap = EffectiveEvictionCap();
  if (cap <= 0) return;
  const int32_t perPeer = std::max(1, cap / 2);
  int32_t total = 0;
  int32_t samePeer = 0;
  TTcpConnectionContext* idlest = nullptr;
  TTcpConnectionContext* idlestSamePeer = nullptr;
  for (auto& c : fConnections) {
    if (c->finished || c->evicted) continue;
    ++total;
    if (!idlest || c->lastActivityMs < idlest->lastActivityMs) idlest = c.get();
    if (c->peer == context.peer) {
      ++samePeer;
      if (!idlestSamePeer || c->lastActivityMs < idlestSamePeer->lastActivityMs)
        idlestSamePeer = c.get();
    }
  }
  TTcpConnectionContext* victim = nullptr;
  if (samePeer >= perPeer)
    victim = idlestSamePeer;  // a peer at its share makes room from its own connections
  else if (total >= cap)
    victim = idlest;
  if (!victim) return;
  victim->evicted = true;
  victim->stopping = true;
  victim->RequestClose();
  ++fEvictedSinceLog;
  const int64_t now = NetTickCount64();
  if (fLastEvictLog == 0 || now - fLastEvictLog >= kTcpLogIntervalMs) {
    Log(kErrCannotConnect,
        "Connection limit " + std::to_string(cap) + " (" + std::to_string(perPeer) +
            " per address): closed " + std::to_string(fEvictedSinceLog) +
            " longest-idle connection(s), last from " + victim->peer + " idle " +
            std::to_string((now - victim->lastActivityMs) / 1000) + " s, to admit " + context.peer);
    fLastEvictLog = now;
    fEvictedSinceLog = 0;
  }
}

void TNetServerBaseSSLRQ::ConnectionThread(std::shared_ptr<TTcpConnectionContext> context) {
  TWorkerScope scope(*this);
  const std::string peer = context->peer;
  NotifyClientConnected(this, peer);
  try {
    if (OnExecute) OnExecute(context);
  } catch (const std::exception& e) {
    // OnExecute catches its own errors; this is the last guard of the thread.
    if (!NetBaseRQLogOptions.Has(nbloDontLogExceptions))
      Log(kErrGeneral, "Exception PeerIP=" + peer + " " + e.what());
    if (OnExceptionCustom) OnExceptionCustom(peer, e);
  } catch (...) {
  }
  boost::system::error_code ignored;
  context->socket.shutdown(tcp::socket::shutdown_both, ignored);
  context->socket.close(ignored);
  NotifyClientDisconnected(this, peer);
  context->finished = true;
  // Join this thread and free its socket now, not when the next connection arrives.
  asio::post(fAcceptIoc, [this] { ReapFinished(); });
}

void TNetServerBaseSSLRQ::ReapFinished() {
  std::list<std::shared_ptr<TTcpConnectionContext>> done;
  {
    std::lock_guard lock(fConnLock);
    for (auto it = fConnections.begin(); it != fConnections.end();) {
      if ((*it)->finished) {
        done.push_back(*it);
        it = fConnections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : done)
    if (c->thread.joinable()) c->thread.join();
}

void TNetServerBaseSSLRQ::Deactivate() {
  std::vector<std::unique_ptr<TAcceptor>> acceptors;
  {
    std::lock_guard lock(fStateLock);
    if (!fActive && fAcceptors.empty() && !fAcceptThread.joinable()) return;
    acceptors.swap(fAcceptors);
    fActive = false;
  }
  // Close the acceptors inside the accept loop, then let it run dry.
  asio::post(fAcceptIoc, [&acceptors] {
    for (auto& a : acceptors) {
      boost::system::error_code ignored;
      a->acceptor.close(ignored);
      a->retry.cancel();
    }
  });
  if (fAcceptThread.joinable()) fAcceptThread.join();
  fAcceptIoc.restart();
  fAcceptIoc.run();  // runs what the thread left (the close above when it had ended already)
  acceptors.clear();

  std::list<std::shared_ptr<TTcpConnectionContext>> connections;
  {
    std::lock_guard lock(fConnLock);
    connections.swap(fConnections);
  }
  for (auto& c : connections) {
    c->stopping = true;
    c->RequestClose();
  }
  for (auto& c : connections) {
    if (!c->thread.joinable()) continue;
    JoinWorker(c->thread.get_id(), [c] { c->thread.join(); });
  }
  fOversizeLog.Flush(TRefusalLogLimiter::TClock::now(), true);
}

// ---------------------------------------------------------------------------------------

TTCPServerRQBaseIndy::TTCPServerRQBaseIndy(TUiDispatcher* dispatcher) : fHandOver(dispatcher) {
  LogP(0, "TTCPServerRQ Create");
  fServer.SetOuterServer(this);
  fServer.OnExecute = [this](const std::shared_ptr<TTcpConnectionContext>& context) {
    ThreadRun(context);
  };
}

TTCPServerRQBaseIndy::~TTCPServerRQBaseIndy() {
  LogP(0, "Destroy");
  fHandOver.Abort();
  ShutDown();
}

bool TTCPServerRQBaseIndy::RunOnUi(const std::function<void()>& fn) {
  const auto connectionThread = std::this_thread::get_id();
  return fHandOver.Run([&] {
    // The connection waits for this job: a stop from here must not join it.
    TWorkerScope scope(*this, connectionThread);
    fn();
  });
}

void TTCPServerRQBaseIndy::PortChanged() {
  fServer.SetPortInt(fPort);
}

void TTCPServerRQBaseIndy::StoreMaxClientsCount(int32_t value) {
  fMaxClientsCount = value;
  fServer.SetConnectionLimit(value + 1 > 0 ? value + 1 : 0);
}

void TTCPServerRQBaseIndy::ApplyActive(bool value, bool raiseErrors) {
  if (value) {
    // Only while no connection thread runs: they read these.
    fServer.CopyLogSettingsFrom(*this);
    fServer.OnClientConnected = OnClientConnected;
    fServer.OnClientDisconnected = OnClientDisconnected;
  }
  try {
    if (value) {
      fHandOver.Reset();
      fServer.SetActive(true);
    } else {
      fHandOver.Abort();  // connection threads waiting for the UI thread give up
      fServer.SetActive(false);
    }
  } catch (const std::exception& e) {
    LogError("BISA", e, kErrIO);
    if (raiseErrors) throw;
  }
}

void TTCPServerRQBaseIndy::ThreadRun(const std::shared_ptr<TTcpConnectionContext>& context) {
  const bool logRun = NetBaseRQLogOptions.Has(nbloLogClientThreadRun);
  try {
    bool firstPass = true;
    for (;;) {
      if (IgnoreNewConnectionThread()) return;
      auto link = std::make_unique<TTCPServerClientLinkRQIndy>(context);
      link->CopyLogSettingsFrom(*this);
      if (!firstPass && link->AvailableToRead() == 0) {
        // Passes after the first (the socket left open) wait for data instead of spinning.
        link->CheckAvailableOrCheckDataOnSource(100);
      }
      firstPass = false;
      const int64_t available = link->AvailableToRead();
      if (logRun) Log(0, "Thr Run " + std::to_string(ClientCount()));
      if (!(available == 0 && ServerTcpOptions.Has(stoIndyServerSkipZeroLength))) {
        try {
          if (OnServerThreadRun) OnServerThreadRun(*link);
        } catch (const ENetConnClosedGracefully&) {
          // The peer closed the connection: the normal end of a session.
        } catch (const std::exception& e) {
          LogError("THR2", e, kErrApplication);
        } catch (...) {
          LogError("THR2", "Exception", "unknown error", kErrApplication);
        }
        if (!ServerTcpOptions.Has(stoNoCloseSocketAfter)) {
          try {
            link->Terminate();
          } catch (const std::exception& e) {
            LogError("AET", e, kErrApplication);
          }
        }
      }
      // A pass that left the socket open (by option, or skipped for lack of data) is
      // followed by another while the connection lasts.
      const bool kept = ServerTcpOptions.Has(stoNoCloseSocketAfter) ||
                        (available == 0 && ServerTcpOptions.Has(stoIndyServerSkipZeroLength));
      const bool again = kept && link->Connected() && !context->stopping;
      link.reset();
      if (!again) return;
    }
  } catch (const std::exception& e) {
    if (logRun) LogError("AEG", e, kErrApplication);
  }
}
