#include "net/tcp_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#include "net/connection_slots.h"
#include "net/net_address.h"
#include "net/network_loop.h"
#include "net/stoppable_wait.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {
// A connection holds one socket; this many descriptors per connection are reserved when the
// open-file limit caps the connections (the socket and room to accept the next one).
constexpr int64_t kDescriptorsPerConnection = 2;
// Descriptors left for everything else in the process (the window, the web view, logs).
constexpr int64_t kDescriptorsReserved = 256;
// After a failed accept (out of descriptors or memory) the next try waits this long, so a
// pending connection the system cannot give us does not spin the loop.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// Eviction and accept-error lines: at most one per this many ms, with a count.
constexpr int64_t kTcpLogIntervalMs = 5000;
// A document written at once arrives in segments with gaps far below this; longer quiet
// ends the payload.
constexpr auto kGatherPause = std::chrono::milliseconds(50);
// A sender that never pauses still gets its bytes handed on at this pace.
constexpr int64_t kGatherMaxMs = 500;
// One read step; the payload grows by at most this much at a time.
constexpr size_t kReadStep = 65536;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

enum class TGather { gOk, gEnd, gOversized };

// Steady clock in ms: idle times and log intervals.
int64_t NetTickCount64() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

struct TTcpServer::TAcceptor {
  explicit TAcceptor(asio::io_context& ioc) : acceptor(asio::make_strand(ioc)) {}
  tcp::acceptor acceptor;
};

// One accepted connection. Its socket lives on a strand of its own: the session and the
// closes the server posts there never touch it at the same time.
struct TTcpServer::TConnection {
  explicit TConnection(tcp::socket s) : socket(std::move(s)) {}
  tcp::socket socket;
  TNetIPAddress remote;
  std::string peer;                        // remote.IP
  std::atomic<int64_t> lastActivityMs{0};  // accept, or the last read that returned bytes
  std::atomic<bool> busy{false};           // its payload waits for the application
  std::atomic<bool> evicted{false};        // closed to admit another connection
  // The verdict the session waits for; the server gives it (closing) when it stops.
  TStoppableWait verdict;

  void Close() {
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  // True when the socket turns readable within `pause`.
  asio::awaitable<bool> Readable(std::chrono::milliseconds pause) {
    asio::steady_timer timer(co_await asio::this_coro::executor, pause);
    // Named, not temporaries of the co_await statement: g++ 12 destroys those twice.
    auto readable = socket.async_wait(tcp::socket::wait_read, kTuple);
    auto elapsed = timer.async_wait(kTuple);
    auto first = std::move(readable) || std::move(elapsed);
    auto r = co_await std::move(first);
    co_return r.index() == 0 && !std::get<0>(std::get<0>(r));
  }

  // Reads what is waiting, and what follows with pauses below kGatherPause, for at most
  // kGatherMaxMs, into `payload`. At kMaxTcpPayloadBytes nothing more is read (memory stays
  // flat): a sender that pauses then gets its payload handed on, one still going is refused.
  asio::awaitable<TGather> Gather(std::string& payload) {
    const int64_t end = NetTickCount64() + kGatherMaxMs;
    bool gotBytes = false;
    for (;;) {
      const size_t room = kMaxTcpPayloadBytes - payload.size();
      if (room == 0) {
        if (gotBytes && co_await Readable(kGatherPause)) co_return TGather::gOversized;
        co_return TGather::gOk;
      }
      const size_t old = payload.size();
      const size_t step = std::min(room, kReadStep);
      payload.resize(old + step);
      boost::system::error_code ec;
      const size_t n = socket.read_some(asio::buffer(payload.data() + old, step), ec);
      payload.resize(old + n);
      if (n > 0) {
        gotBytes = true;
        lastActivityMs = NetTickCount64();
      }
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        if (!gotBytes || NetTickCount64() >= end || !co_await Readable(kGatherPause))
          co_return TGather::gOk;
        continue;
      }
      if (ec) co_return TGather::gEnd;  // end of stream, reset, or closed by the server
      if (n == 0) co_return TGather::gOk;
    }
  }
};

TTcpServer::TTcpServer(TNetworkLoop& loop) : fLoop(loop) {}

TTcpServer::~TTcpServer() {
  ShutDown();
  // A stop from one of its own sessions did not wait for the others.
  WaitForSessions();
}

bool TTcpServer::InLoop() const {
  return fLoop.InLoopThread();
}

void TTcpServer::WaitStopped() {
  WaitForSessions();
}

void TTcpServer::WaitForSessions() {
  if (fLoop.InLoopThread()) return;  // a session cannot wait for itself
  std::unique_lock lock(fConnLock);
  fConnEnded.wait(lock, [&] { return fConnections.empty() && fRunningAcceptors == 0; });
}

std::vector<TTcpBinding> TTcpServer::Bindings() {
  std::lock_guard lock(fStateLock);
  return fBindings;
}

void TTcpServer::PortChanged() {
  if (QueryActive()) throw ENetCannotChangePortWhenActive("Cannot change port when server active");
  std::lock_guard lock(fStateLock);
  fBindings.clear();
}

void TTcpServer::PrepareBindings(bool clear) {
  std::lock_guard lock(fStateLock);
  if (clear) fBindings.clear();
  if (!fBindings.empty()) return;
  fBindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  if (NetIPv6Available()) fBindings.push_back({"::", fPort, ipvIPv6});
}

bool TTcpServer::QueryActive() {
  std::lock_guard lock(fStateLock);
  return fActive;
}

bool TTcpServer::ActiveAndBound(bool testOnlyIPv4Bindings) {
  std::lock_guard lock(fStateLock);
  if (!fActive || fBindings.empty()) return false;
  for (const auto& b : fBindings) {
    if (testOnlyIPv4Bindings && b.Version == ipvIPv6) continue;
    if (b.Port == 0) return false;
  }
  return true;
}

uint16_t TTcpServer::GetServerFirstBindingPort() {
  std::lock_guard lock(fStateLock);
  return fBindings.empty() ? 0 : fBindings.front().Port;
}

int32_t TTcpServer::CountClients() {
  std::lock_guard lock(fConnLock);
  int32_t n = 0;
  for (auto& c : fConnections)
    if (!c->evicted) ++n;
  return n;
}

int32_t TTcpServer::EffectiveEvictionCap() const {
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

void TTcpServer::ApplyActive(bool value, bool raiseErrors) {
  const bool before = QueryActive();
  try {
    if (value) {
      if (before && !ActiveAndBound(true)) Deactivate();
      if (!QueryActive()) Activate();
    } else {
      Deactivate();
    }
  } catch (const std::exception& e) {
    LogError("SAV", e, kErrIO);
    // Both lines of a failed start, as callers and installers have always seen them.
    if (value) LogError("BISA", e, kErrIO);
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

void TTcpServer::Activate() {
  std::vector<TTcpBinding> bindings = Bindings();
  if (bindings.empty()) bindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  std::vector<std::shared_ptr<TAcceptor>> acceptors;
  for (auto& b : bindings) {
    auto a = std::make_shared<TAcceptor>(fLoop.Context());
    tcp::endpoint ep(asio::ip::make_address(b.IP), b.Port);
    a->acceptor.open(ep.protocol());
    if (ep.address().is_v6()) a->acceptor.set_option(asio::ip::v6_only(true));
    // Lets a restart bind while old connections linger in TIME_WAIT.
    a->acceptor.set_option(asio::socket_base::reuse_address(true));
    a->acceptor.bind(ep);  // throws on a port in use; opened acceptors close with `acceptors`
    a->acceptor.listen();
    b.Port = a->acceptor.local_endpoint().port();
    acceptors.push_back(std::move(a));
  }
  {
    std::lock_guard lock(fConnLock);
    fRunningAcceptors += static_cast<int32_t>(acceptors.size());
    fAccepting = true;
  }
  std::lock_guard lock(fStateLock);
  fBindings = bindings;
  fAcceptors = acceptors;
  fActive = true;
  for (auto& a : acceptors) {
    auto loop = [this, a]() -> asio::awaitable<void> {
      asio::steady_timer retry(a->acceptor.get_executor());
      for (;;) {
        auto [ec, socket] =
            co_await a->acceptor.async_accept(asio::make_strand(fLoop.Context()), kTuple);
        if (ec == asio::error::operation_aborted || !a->acceptor.is_open()) break;
        if (!ec) {
          Accepted(std::move(socket));
          continue;
        }
        // Out of descriptors, memory or buffers: log, wait a moment and accept again.
        LogAcceptError(ec.message());
        retry.expires_after(kAcceptRetry);
        co_await retry.async_wait(kTuple);
        if (!a->acceptor.is_open()) break;
      }
      std::lock_guard lock(fConnLock);
      --fRunningAcceptors;
      fConnEnded.notify_all();
    };
    asio::co_spawn(a->acceptor.get_executor(), loop, asio::detached);
  }
}

void TTcpServer::LogAcceptError(const std::string& what) {
  std::lock_guard lock(fConnLock);
  const int64_t now = NetTickCount64();
  if (fLastAcceptErrorLog != 0 && now - fLastAcceptErrorLog < kTcpLogIntervalMs) return;
  fLastAcceptErrorLog = now;
  Log(kErrGeneral, "Accept failed: " + what);
}

void TTcpServer::Accepted(tcp::socket socket) {
  auto c = std::make_shared<TConnection>(std::move(socket));
  boost::system::error_code ec;
  auto remote = c->socket.remote_endpoint(ec);
  if (!ec) c->remote = ToNetAddress(remote);
  c->peer = c->remote.IP;
  c->lastActivityMs = NetTickCount64();
  c->socket.non_blocking(true, ec);
  {
    std::lock_guard lock(fConnLock);
    if (!fAccepting) return;  // stopping: the socket closes with `c`
    EvictForNewConnection(c->peer);
    fConnections.push_back(c);
  }
  auto session = [this, c]() -> asio::awaitable<void> {
    NotifyClientConnected(this, c->peer);
    try {
      std::string payload;
      for (;;) {
        auto [ec] = co_await c->socket.async_wait(tcp::socket::wait_read, kTuple);
        if (ec) break;
        const TGather g = co_await c->Gather(payload);
        if (g == TGather::gOversized) {
          payload = std::string();
          fOversizeLog.Refused(c->peer, "more than " + std::to_string(kMaxTcpPayloadBytes) +
                                            " bytes without a pause, connection closed");
          break;
        }
        if (!payload.empty()) {
          c->busy = true;
          // Named, not temporaries of the co_await statement: g++ 12 destroys those twice.
          std::function<void(std::function<void(TVerdict)>)> handOn =
              [this, &payload, &c](std::function<void(TVerdict)> done) {
                if (OnPayload)
                  OnPayload(std::move(payload), c->remote, std::move(done));
                else
                  done({true, nullptr});
              };
          auto taken = c->verdict.Await<TVerdict>(std::move(handOn));
          const TVerdict v = co_await std::move(taken);
          c->busy = false;
          payload = std::string();
          if (v.Error) {
            try {
              std::rethrow_exception(v.Error);
            } catch (const ENetConnClosedGracefully&) {
            } catch (const std::exception& e) {
              LogError("THR2", e, kErrApplication);
            } catch (...) {
              LogError("THR2", "Exception", "unknown error", kErrApplication);
            }
          }
          if (!v.ReadOn || v.Error) break;
        }
        if (g == TGather::gEnd) break;
      }
    } catch (const std::exception& e) {
      if (!NetBaseRQLogOptions.Has(nbloDontLogExceptions))
        Log(kErrGeneral, "Exception PeerIP=" + c->peer + " " + e.what());
    }
    c->Close();
    NotifyClientDisconnected(this, c->peer);
    SessionEnded(c);
  };
  asio::co_spawn(c->socket.get_executor(), session, asio::detached);
}

void TTcpServer::SessionEnded(const std::shared_ptr<TConnection>& c) {
  std::lock_guard lock(fConnLock);
  fConnections.remove(c);
  fConnEnded.notify_all();
}

void TTcpServer::EvictForNewConnection(const std::string& peer) {
  const int32_t cap = EffectiveEvictionCap();
  if (cap <= 0) return;
  std::vector<TSlotView> open;
  std::vector<TConnection*> conns;
  open.reserve(fConnections.size());
  for (auto& c : fConnections) {
    if (c->evicted) continue;
    open.push_back({c->peer, c->lastActivityMs.load(), c->busy.load(), false});
    conns.push_back(c.get());
  }
  const int32_t perPeer = DefaultPeerShare(cap);
  const TSlotDecision d = DecideSlot(open, peer, false, {cap, perPeer});
  // With every connection handing a payload on, the newcomer is let in over the cap: the
  // next one to go idle makes room then.
  if (d.Kind != TSlotDecision::sdAdmitEvicting) return;
  TConnection* victim = conns[static_cast<size_t>(d.Victim)];
  victim->evicted = true;
  std::shared_ptr<TConnection> keep;
  for (auto& c : fConnections)
    if (c.get() == victim) keep = c;
  asio::post(victim->socket.get_executor(), [keep] { keep->Close(); });
  ++fEvictedSinceLog;
  const int64_t now = NetTickCount64();
  if (fLastEvictLog == 0 || now - fLastEvictLog >= kTcpLogIntervalMs) {
    Log(kErrCannotConnect,
        "Connection limit " + std::to_string(cap) + " (" + std::to_string(perPeer) +
            " per address): closed " + std::to_string(fEvictedSinceLog) +
            " longest-idle connection(s), last from " + victim->peer + " idle " +
            std::to_string((now - victim->lastActivityMs) / 1000) + " s, to admit " + peer);
    fLastEvictLog = now;
    fEvictedSinceLog = 0;
  }
}

void TTcpServer::Deactivate() {
  std::vector<std::shared_ptr<TAcceptor>> acceptors;
  {
    std::lock_guard lock(fStateLock);
    acceptors.swap(fAcceptors);
    fActive = false;
  }
  for (auto& a : acceptors)
    asio::post(a->acceptor.get_executor(), [a] {
      boost::system::error_code ignored;
      a->acceptor.close(ignored);
    });
  std::unique_lock lock(fConnLock);
  fAccepting = false;
  for (auto& c : fConnections) {
    asio::post(c->socket.get_executor(), [c] { c->Close(); });
    // A session waiting for the application gives up: nobody may be left to answer it.
    c->verdict.Stop();
  }
  lock.unlock();
  fOversizeLog.Flush(TRefusalLogLimiter::TClock::now(), true);
}
