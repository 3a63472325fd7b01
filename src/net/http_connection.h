#pragma once
// One connection of TSCServerHTTP: its own thread running its own I/O context, so a handler
// that blocks (the display hands the body to the UI thread and waits) holds only this
// connection. All socket waits carry deadlines; Cancel closes the socket from any thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "net/http_body_budget.h"
#include "net/http_request_policy.h"
#include "net/http_server.h"

// Text of a peer address as the server compares and logs it (IPv4-mapped IPv6 as IPv4).
std::string HttpPeerAddress(const boost::asio::ip::address& address);

class THttpConnection : public std::enable_shared_from_this<THttpConnection> {
 public:
  THttpConnection(TSCServerHTTP& server, std::shared_ptr<boost::asio::ssl::context> tls,
                  std::string peer);
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // Takes over an accepted socket and starts the connection's thread.
  void Start(int nativeSocket, bool v6);
  // Closes the socket (from any thread); the thread then ends.
  void Cancel();
  // Waits for the thread; nothing in the connection's own thread.
  void Join();
  std::thread::id ThreadId() const { return fThread.get_id(); }
  bool IsOpen() const { return fOpen.load(); }
  TSCServerClient& Client() { return fClient; }

  // Slot state: idle (handshake, waiting for a request head, keep-alive) or in a request.
  // An idle connection may give its slot up to a new one; the first of TryEvict and
  // BeginRequest wins.
  bool IsIdle() const { return fSlot.load() == kSlotIdle; }
  std::chrono::steady_clock::time_point IdleSince() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(fIdleSince.load()));
  }
  bool TryEvict();

 private:
  using TSocket = boost::asio::ip::tcp::socket;
  using TTlsStream = boost::beast::ssl_stream<TSocket>;
  using TClock = std::chrono::steady_clock;

  using TRequest = boost::beast::http::request<boost::beast::http::string_body>;
  using TRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
  enum class TBodyRead { Done, TooLarge, OverBudget, Closed };

  void Run();
  boost::asio::awaitable<void> Session();
  // The request loop: I/O and time-outs here, the decisions in DecideHttpRequest.
  template <class Stream>
  boost::asio::awaitable<void> Serve(Stream& stream);
  // Waits for and reads one request head; false when the connection is done (a malformed
  // head has been answered and closed).
  template <class Stream>
  boost::asio::awaitable<bool> ReadHead(Stream& stream, boost::beast::flat_buffer& buffer,
                                        TRequestParser& parser, bool& first);
  // Credentials, throttle and address checks, then the request policy; logs refusals.
  THttpVerdict JudgeRequest(const TRequest& req, THTTPRequestInfo& ri);
  // Reads the body within its limits and this request's share of the body budget.
  template <class Stream>
  boost::asio::awaitable<TBodyRead> ReadBody(Stream& stream, boost::beast::flat_buffer& buffer,
                                             TRequestParser& parser, THttpBodyBudget& budget);
  // Runs the server's handler; false when the peer has gone and nobody is left to answer.
  bool RunHandler(THTTPRequestInfo& ri, THTTPResponseInfo& rs, std::string& errText);
  void LogRefusedAnswer(const THTTPRequestInfo& ri, int status);
  // Frees the request's body (the handler's copy and the parser's) and its budget share.
  void DropBody(THTTPRequestInfo& ri, std::string& parsed, THttpBodyBudget& budget);
  // The "SCServer to:" line of an answered request.
  void LogAnswer(const THTTPRequestInfo& ri, const THTTPResponseInfo& rs,
                 const std::string& errText);
  template <class Stream>
  boost::asio::awaitable<void> CloseGracefully(Stream& stream, bool drain);
  void CloseNow();
  bool BeginRequest();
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

  TSCServerHTTP& fServer;
  std::shared_ptr<boost::asio::ssl::context> fTlsContext;
  boost::asio::io_context fIoc{1};
  std::optional<TTlsStream> fTls;
  std::optional<TSocket> fPlain;
  boost::asio::steady_timer fDeadlineTimer{fIoc};
  TClock::time_point fDeadline = TClock::time_point::max();
  TClock::time_point fTimerAt = TClock::time_point::max();  // max: not armed
  unsigned fTimerGeneration = 0;
  bool fTimedOut = false;
  std::thread fThread;
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fOpen{false};
  static constexpr int kSlotIdle = 0, kSlotBusy = 1, kSlotEvicted = 2;
  std::atomic<int> fSlot{kSlotIdle};
  std::atomic<std::chrono::steady_clock::rep> fIdleSince;
  std::chrono::steady_clock::time_point fAccepted;
  TSCServerClient fClient{this};
};
