#pragma once
// One connection of TSCServerHTTP: a coroutine session on the network loop, on the strand of
// its socket, so that its socket, timer and parser are only ever touched by one handler at a
// time. While the handler prepares an answer the session waits without holding a loop
// thread. All socket waits carry deadlines; Cancel closes the socket and ends a wait for the
// handler's answer, from any thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "net/http/http_body_budget.h"
#include "net/http/http_exact_body.h"
#include "net/http/http_request_policy.h"
#include "net/http/http_server.h"
#include "net/stoppable_wait.h"

// Text of a peer address as the server compares and logs it (IPv4-mapped IPv6 as IPv4).
std::string HttpPeerAddress(const boost::asio::ip::address& address);

class THttpConnection : public std::enable_shared_from_this<THttpConnection> {
 public:
  // Takes over an accepted socket, whose executor (a strand) the session runs on.
  THttpConnection(TSCServerHTTP& server, std::shared_ptr<boost::asio::ssl::context> tls,
                  std::string peer, boost::asio::ip::tcp::socket sock);
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // Starts the session; it tells the server ConnectionFinished when it ends.
  void Start();
  // Closes the socket and gives up waiting for the handler (from any thread).
  void Cancel();
  const std::string& Peer() const { return fPeer; }

  // Slot state: idle (handshake, waiting for a request head, keep-alive, or writing an
  // answer the peer does not take) or busy in a request. An idle connection may give its
  // slot up to a new one; the first of TryEvict and BeginRequest wins.
  bool IsBusy() const { return fSlot.load() == kSlotBusy; }
  int64_t IdleSinceMs() const { return fIdleSinceMs.load(); }
  bool TryEvict();
  // Gives the slot up even in the middle of a request, which then closes unanswered: only for
  // a peer that never authenticated, when a known register needs the slot.
  void Evict();

 private:
  using TSocket = boost::asio::ip::tcp::socket;
  using TTlsStream = boost::beast::ssl_stream<TSocket>;
  using TClock = std::chrono::steady_clock;
  using TRequestParser = boost::beast::http::request_parser<THttpExactBody>;
  enum class TBodyRead { Done, TooLarge, OverBudget, Closed };

  boost::asio::awaitable<void> Session();
  // The request loop: I/O and time-outs here, the decisions in the server's JudgeRequest.
  template <class Stream>
  boost::asio::awaitable<void> Serve(Stream& stream);
  // Waits for and reads one request head; false when the connection is done (a malformed
  // head has been answered and closed).
  template <class Stream>
  boost::asio::awaitable<bool> ReadHead(Stream& stream, boost::beast::flat_buffer& buffer,
                                        TRequestParser& parser, bool& first);
  // Reads the body within its limits and this request's share of the body budget.
  template <class Stream>
  boost::asio::awaitable<TBodyRead> ReadBody(Stream& stream, boost::beast::flat_buffer& buffer,
                                             TRequestParser& parser, THttpBodyBudget& budget);
  // Hands the request to the server's handler and waits for its answer; nullopt when the
  // connection is to close unanswered (the server stops, or the handler dropped it).
  boost::asio::awaitable<std::optional<THttpAnswer>> AskHandler(THttpRequest request,
                                                                std::string& errText);
  template <class Stream>
  boost::asio::awaitable<void> CloseGracefully(Stream& stream, bool drain);
  void CloseNow();
  bool BeginRequest();
  // The answer's write begins: a peer that does not take it holds its slot as idle.
  void BeginWrite();
  void EndRequest();
  std::chrono::milliseconds HeadTimeout() const;
  TSocket& Lowest();
  // The connection's one deadline: when it passes, the socket is closed and the pending
  // operation fails. One timer serves every operation and is only re-armed when the
  // deadline moves earlier than it or when it fires early (a timer per read and write
  // costs system calls on every request).
  void ExpiresAt(TClock::time_point deadline);
  void ExpiresAfter(std::chrono::milliseconds d) { ExpiresAt(TClock::now() + d); }
  void ExpiresNever() { fDeadline = TClock::time_point::max(); }
  void ArmDeadlineTimer(TClock::time_point at);
  static int64_t NowMs();

  TSCServerHTTP& fServer;
  std::shared_ptr<boost::asio::ssl::context> fTlsContext;
  const std::string fPeer;
  uint16_t fPeerPort = 0;
  std::optional<TTlsStream> fTls;
  std::optional<TSocket> fPlain;
  boost::asio::steady_timer fDeadlineTimer;
  TClock::time_point fDeadline = TClock::time_point::max();
  TClock::time_point fTimerAt = TClock::time_point::max();  // max: not armed
  unsigned fTimerGeneration = 0;
  bool fTimedOut = false;
  std::atomic<bool> fCancelled{false};
  // The handler's answer awaited; Cancel completes it empty.
  TStoppableWait fAnswerWait;
  static constexpr int kSlotIdle = 0, kSlotBusy = 1, kSlotEvicted = 2;
  std::atomic<int> fSlot{kSlotIdle};
  std::atomic<int64_t> fIdleSinceMs;
  TClock::time_point fAccepted;
};
