#include "net/http/http_connection.h"

#include <openssl/ssl.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"
#include "net/http/http_body_budget.h"
#include "net/http/http_request_policy.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr size_t kHeaderLimit = 16 * 1024;
// Read buffer bound: a request head plus what arrives with it. Bodies go straight into
// the request's body, which the parser bounds by the body limit.
constexpr size_t kReadBufferLimit = 64 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// A chunked body's share of the body budget grows in steps of this.
constexpr int64_t kChunkedBudgetStep = 1024 * 1024;
// After a body of this size the allocator is asked to give free memory back: otherwise the
// freed body stays in the process (glibc keeps it for the next large request).
constexpr size_t kTrimAfterBodyBytes = 1024 * 1024;

void GiveMemoryBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// %XX sequences decoded; malformed ones kept as they stand.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = HexDigitValue(s[i + 1]), l = HexDigitValue(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool HasCrLf(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string HttpPeerAddress(const asio::ip::address& address) {
  auto addr = address;
  if (addr.is_v6() && addr.to_v6().is_v4_mapped())
    addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
  return addr.to_string();
}

THttpConnection::THttpConnection(TSCServerHTTP& server,
                                 std::shared_ptr<boost::asio::ssl::context> tls, std::string peer,
                                 tcp::socket sock)
    : fServer(server),
      fTlsContext(std::move(tls)),
      fPeer(std::move(peer)),
      fDeadlineTimer(sock.get_executor()),
      fIdleSinceMs(NowMs()),
      fAccepted(TClock::now()) {
  boost::system::error_code ec;
  auto ep = sock.remote_endpoint(ec);
  if (!ec) fPeerPort = ep.port();
  sock.set_option(tcp::no_delay(true), ec);  // responses are small single writes
  if (fTlsContext) {
    fTls.emplace(std::move(sock), *fTlsContext);
    // Asio asks OpenSSL to free its record buffers whenever they are empty, which costs two
    // 17 KB allocations per request on a keep-alive connection; a connection keeps them.
    SSL_clear_mode(fTls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
  } else {
    fPlain.emplace(std::move(sock));
  }
}

int64_t THttpConnection::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch())
      .count();
}

bool THttpConnection::TryEvict() {
  int expected = kSlotIdle;
  if (!fSlot.compare_exchange_strong(expected, kSlotEvicted)) return false;
  Cancel();
  return true;
}

void THttpConnection::Evict() {
  fSlot = kSlotEvicted;
  Cancel();
}

bool THttpConnection::BeginRequest() {
  int expected = kSlotIdle;
  return fSlot.compare_exchange_strong(expected, kSlotBusy);
}

void THttpConnection::BeginWrite() {
  fIdleSinceMs = NowMs();
  int expected = kSlotBusy;
  fSlot.compare_exchange_strong(expected, kSlotIdle);
}

void THttpConnection::EndRequest() {
  fIdleSinceMs = NowMs();
}

std::chrono::milliseconds THttpConnection::HeadTimeout() const {
  return fServer.SCClientReadTimeout > 0 ? std::chrono::milliseconds(fServer.SCClientReadTimeout)
                                         : fServer.Timeouts.RequestHead;
}

void THttpConnection::Start() {
  asio::co_spawn(
      fDeadlineTimer.get_executor(),
      [self = shared_from_this()]() -> asio::awaitable<void> {
        try {
          co_await self->Session();
        } catch (const std::exception& e) {
          self->fServer.LogError("HTTPS", e, kErrApplication);
        }
        self->CloseNow();
        self->fServer.ConnectionFinished(self.get());  // the last use of the server
      },
      [](const std::exception_ptr&) {});
}

void THttpConnection::Cancel() {
  fCancelled = true;
  fAnswerWait.Stop();  // a request waiting for its answer closes unanswered
  // The socket and the timer belong to the session's strand.
  asio::post(fDeadlineTimer.get_executor(), [self = shared_from_this()] { self->CloseNow(); });
}

THttpConnection::TSocket& THttpConnection::Lowest() {
  return fTls ? fTls->next_layer() : *fPlain;
}

void THttpConnection::ExpiresAt(TClock::time_point deadline) {
  fDeadline = deadline;
  // A timer due at or before the deadline looks again when it fires.
  if (fTimerAt > deadline) ArmDeadlineTimer(deadline);
}

void THttpConnection::ArmDeadlineTimer(TClock::time_point at) {
  fTimerAt = at;
  const unsigned generation = ++fTimerGeneration;
  fDeadlineTimer.expires_at(at);
  fDeadlineTimer.async_wait(
      [self = shared_from_this(), generation](const boost::system::error_code& ec) {
        if (ec || generation != self->fTimerGeneration) return;  // re-armed or cancelled
        self->fTimerAt = TClock::time_point::max();
        if (self->fDeadline == TClock::time_point::max()) return;
        if (TClock::now() < self->fDeadline) {
          self->ArmDeadlineTimer(self->fDeadline);
          return;
        }
        self->fTimedOut = true;
        self->CloseNow();
      });
}

namespace {
// OpenSSL's reason ("wrong version number" for plain HTTP, "no shared cipher", ...), or the
// socket's ("end of stream" for a client that gave up).
std::string HandshakeFailureText(const boost::system::error_code& ec, bool timedOut) {
  if (timedOut || ec == asio::error::operation_aborted) return "no handshake in time";
  return ec.message();
}
}  // namespace

void THttpConnection::CloseNow() {
  boost::system::error_code ec;
  ++fTimerGeneration;
  fTimerAt = TClock::time_point::max();
  fDeadlineTimer.cancel();
  auto& sock = Lowest();
  if (sock.is_open()) {
    sock.shutdown(tcp::socket::shutdown_both, ec);
    sock.close(ec);
  }
}

asio::awaitable<void> THttpConnection::Session() {
  if (fTls) {
    // The handshake counts towards the first request head's time.
    ExpiresAt(std::min(fAccepted + fServer.Timeouts.Handshake, fAccepted + HeadTimeout()));
    auto [ec] = co_await fTls->async_handshake(asio::ssl::stream_base::server, kTuple);
    if (ec && !fCancelled)
      fServer.Refused(fPeer, "TLS handshake failed: " + HandshakeFailureText(ec, fTimedOut));
    if (!ec && !fCancelled) co_await Serve(*fTls);
  } else if (!fCancelled) {
    co_await Serve(*fPlain);
  }
}

template <class Stream>
asio::awaitable<void> THttpConnection::CloseGracefully(Stream& stream, bool drain) {
  // A client may still be sending the body we refused. Closing with unread data makes the
  // kernel reset the connection, and the reset can destroy our answer before the client has
  // read it; so read and discard until the client stops (bounded by the linger time).
  // The answer said "Connection: close", so a well-behaved client closes once it has read it.
  ExpiresAfter(fServer.Timeouts.Linger);
  if constexpr (!std::is_same_v<Stream, TTlsStream>) {
    boost::system::error_code ec;
    stream.shutdown(tcp::socket::shutdown_send, ec);
  }
  if (drain) {
    std::array<char, 16384> sink;
    for (;;) {
      auto [rec, n] = co_await stream.async_read_some(asio::buffer(sink), kTuple);
      if (rec) break;
    }
  }
  if constexpr (std::is_same_v<Stream, TTlsStream>) {
    // close_notify, and a bounded wait for the peer's.
    ExpiresAfter(std::min(fServer.Timeouts.Linger, std::chrono::milliseconds(1000)));
    co_await stream.async_shutdown(kTuple);
  }
  CloseNow();
}

namespace {

// The request head as the handler sees it.
void DescribeRequest(const http::request_parser<THttpExactBody>& parser, THttpRequest& rq) {
  const auto& req = parser.get();
  rq.Method = std::string(req.method_string());
  rq.CommandType = HttpCommandTypeOf(rq.Method);
  rq.Target = std::string(req.target());
  std::string_view target = rq.Target;
  if (size_t sch = target.find("://");
      sch != std::string_view::npos && sch < target.find('/')) {  // absolute form
    size_t slash = target.find('/', sch + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  size_t hash = target.find('#');
  if (hash != std::string_view::npos) target = target.substr(0, hash);
  rq.Document = PercentDecode(target.substr(0, target.find('?')));
  for (const auto& f : req) rq.Headers.emplace_back(f.name_string(), f.value());
  if (auto cl = parser.content_length()) rq.ContentLength = static_cast<int64_t>(*cl);
}

// The bytes of an answer on the wire, written in one piece: copying a small response costs
// less than Beast's chain of asynchronous writes over TLS.
void SerializeAnswer(unsigned version, bool isHead, THttpAnswer& answer, bool keepAlive,
                     std::string& wire) {
  http::response<http::string_body> res;
  res.version(version == 10 ? 10 : 11);
  const int status = answer.Status >= 100 && answer.Status <= 999 ? answer.Status : 500;
  res.result(static_cast<unsigned>(status));
  if (!answer.Reason.empty() && !HasCrLf(answer.Reason)) res.reason(answer.Reason);
  for (const auto& [name, value] : answer.Headers) {
    if (!name.empty() && !HasCrLf(name) && !HasCrLf(value)) res.insert(name, value);
  }
  if (status != 204 && status >= 200) res.content_length(answer.Body.size());
  if (!isHead && status != 204 && status != 304) res.body() = std::move(answer.Body);
  res.keep_alive(keepAlive);
  wire.clear();
  http::serializer<false, http::string_body> sr{res};
  boost::system::error_code ec;
  do {
    sr.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      for (const auto b : beast::buffers_range_ref(buffers))
        wire.append(static_cast<const char*>(b.data()), b.size());
      sr.consume(beast::buffer_bytes(buffers));
    });
  } while (!ec && !sr.is_done());
  if (ec) throw ENetBase("Cannot serialize the response: " + ec.message());
}

}  // namespace

template <class Stream>
asio::awaitable<bool> THttpConnection::ReadHead(Stream& stream, beast::flat_buffer& buffer,
                                                TRequestParser& parser, bool& first) {
  const auto headTimeout = HeadTimeout();
  if (buffer.size() == 0) {
    // Idle keep-alive wait for the next request's first bytes.
    if (first)
      ExpiresAt(fAccepted + headTimeout);
    else
      ExpiresAfter(fServer.Timeouts.Idle);
    auto [ec, n] = co_await stream.async_read_some(buffer.prepare(16384), kTuple);
    if (ec) co_return false;
    buffer.commit(n);
  }
  parser.header_limit(kHeaderLimit);
  parser.body_limit(boost::none);  // the size test follows the other tests
  if (first)
    ExpiresAt(fAccepted + headTimeout);  // from the accept, handshake included
  else
    ExpiresAfter(headTimeout);
  first = false;
  auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, kTuple);
  if (!ec) co_return true;
  if (fTimedOut || ec == asio::error::operation_aborted || ec == http::error::end_of_stream ||
      ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || fCancelled)
    co_return false;
  // Malformed or oversized head: answer once and close.
  http::response<http::string_body> bad{ec == http::error::header_limit
                                            ? http::status::request_header_fields_too_large
                                            : http::status::bad_request,
                                        11};
  bad.keep_alive(false);
  bad.content_length(0);
  ExpiresAfter(fServer.Timeouts.Write);
  co_await http::async_write(stream, bad, kTuple);
  co_await CloseGracefully(stream, true);
  co_return false;
}

template <class Stream>
asio::awaitable<THttpConnection::TBodyRead> THttpConnection::ReadBody(Stream& stream,
                                                                      beast::flat_buffer& buffer,
                                                                      TRequestParser& parser,
                                                                      THttpBodyBudget& budget) {
  auto& req = parser.get();
  const int64_t length =
      parser.content_length() ? static_cast<int64_t>(*parser.content_length()) : -1;
  if (!budget.GrowTo(length >= 0 ? length : kChunkedBudgetStep))
    co_return TBodyRead::OverBudget;  // before "100 Continue": the client need not send it
  auto expect = req.find(http::field::expect);
  if (expect != req.end() && AsciiIEquals(TrimControl(expect->value()), "100-continue")) {
    ExpiresAfter(fServer.Timeouts.Write);
    auto [wec, wn] = co_await asio::async_write(stream, asio::buffer(kContinue), kTuple);
    if (wec) co_return TBodyRead::Closed;
  }
  // Chunked bodies are cut off as soon as they pass the limit, and take their share of the
  // budget as they grow (what the string has allocated).
  parser.body_limit(static_cast<uint64_t>(kHttpMaxBodySize));
  ExpiresAfter(fServer.SCClientReadTimeout > 0
                   ? std::chrono::milliseconds(fServer.SCClientReadTimeout)
                   : fServer.Timeouts.Body);
  const bool chunked = parser.chunked();
  while (!parser.is_done()) {
    auto [bec, bn] = co_await http::async_read_some(stream, buffer, parser, kTuple);
    if (bec == http::error::body_limit) co_return TBodyRead::TooLarge;
    if (bec) co_return TBodyRead::Closed;
    if (chunked) {
      const auto held = static_cast<int64_t>(
          std::max(req.body().capacity(), req.body().size() + kChunkedBudgetStep));
      if (!budget.GrowTo(held)) co_return TBodyRead::OverBudget;
    }
  }
  co_return TBodyRead::Done;
}

asio::awaitable<std::optional<THttpAnswer>> THttpConnection::AskHandler(THttpRequest request,
                                                                        std::string& errText) {
  ExpiresNever();
  std::optional<THttpAnswer> answer;
  if (!fServer.OnRequest) {
    answer = THttpAnswer::WithStatus(400);
  } else {
    // Named, not temporaries of the co_await statement: g++ 12 destroys those twice.
    std::function<void(std::function<void(std::optional<THttpAnswer>)>)> ask =
        [this, &request](std::function<void(std::optional<THttpAnswer>)> complete) {
          try {
            fServer.OnRequest(std::move(request),
                              [complete](THttpAnswer a) { complete(std::move(a)); });
          } catch (...) {
            THttpAnswer failed;
            failed.Error = std::current_exception();
            complete(std::move(failed));
          }
        };
    auto answered = fAnswerWait.Await<std::optional<THttpAnswer>>(std::move(ask));
    answer = co_await std::move(answered);
  }
  if (answer && answer->Error) {
    try {
      std::rethrow_exception(answer->Error);
    } catch (const std::exception& e) {
      errText = e.what();
      fServer.LogError("SCSRV", e, kErrApplication);
    } catch (...) {
      errText = "unknown error";
    }
    *answer = THttpAnswer::WithStatus(500);
  }
  if (answer && answer->Status == 0) answer.reset();  // dropped: closed unanswered
  co_return answer;
}

namespace {

// What an admin needs to see when a register's requests never arrive.
void LogRefusedAnswer(TSCServerHTTP& server, const THttpRequest& rq, int status) {
  switch (status) {
    case 403:
      server.Refused(rq.Peer, "403, address not among the allowed clients");
      break;
    case 404:
      server.Refused(rq.Peer, "404, no such endpoint: " + rq.Document);
      break;
    case 405:
      server.Refused(rq.Peer, "405, method " + rq.Method + " not allowed");
      break;
    case 413:
      server.Refused(rq.Peer, "413, body over the size limit");
      break;
    default:
      break;
  }
}

}  // namespace

template <class Stream>
asio::awaitable<void> THttpConnection::Serve(Stream& stream) {
  const TSCServerHTTPOpts opts = fServer.SCServerHTTPOpts;
  beast::flat_buffer buffer(kReadBufferLimit);
  std::string wire;  // the response on the wire, reused by every request
  bool first = true;
  while (!fCancelled) {
    TRequestParser parser;
    if (!co_await ReadHead(stream, buffer, parser, first)) co_return;
    if (!BeginRequest()) co_return;  // gave its slot to a new connection just now
    auto& req = parser.get();
    THttpRequest rq;
    DescribeRequest(parser, rq);
    rq.Peer = fPeer;
    rq.PeerPort = fPeerPort;
    const unsigned version = req.version();
    const bool isHead = rq.CommandType == hcHEAD;
    bool keepAlive = opts.Has(scshoKeepAlive) && req.keep_alive();

    bool bodyPending = !parser.is_done();
    bool handled = false;
    std::string errText;
    THttpAnswer answer = THttpAnswer::WithStatus(400);
    // This request's share of the server's body budget; given back at the latest when the
    // request ends.
    THttpBodyBudget budget(fServer.BodyInFlight(), fServer.SCBodyBudget);
    auto auth = req.find(http::field::authorization);
    const std::string authorization =
        auth != req.end() ? std::string(auth->value()) : std::string();
    THttpVerdict verdict = fServer.JudgeRequest(rq, auth != req.end() ? &authorization : nullptr);
    TBodyRead body = TBodyRead::Done;
    if (verdict.Status != 0) {
      answer.Status = verdict.Status;
      answer.Headers = std::move(verdict.Headers);
      if (!verdict.Text.empty()) {
        answer.Headers.emplace_back("Content-Type", "text/plain");
        answer.Body = std::move(verdict.Text);
      }
    } else {
      if (bodyPending) {
        body = co_await ReadBody(stream, buffer, parser, budget);
        if (body == TBodyRead::Closed) co_return;
        if (body == TBodyRead::Done) bodyPending = false;
      }
      if (body == TBodyRead::TooLarge) {
        answer.Status = 413;
      } else if (body == TBodyRead::Done) {
        handled = true;
        // Moved, not copied: the handler owns the body from here and frees it when done.
        if (rq.ContentLength > 0 || parser.chunked()) rq.Body = std::move(req.body());
        const bool big = rq.Body && rq.Body->capacity() >= kTrimAfterBodyBytes;
        auto given = co_await AskHandler(std::move(rq), errText);
        budget.Release();
        if (big) GiveMemoryBack();
        if (!given) co_return;
        answer = std::move(*given);
      }
    }
    if (body == TBodyRead::OverBudget) {
      answer = THttpAnswer::WithStatus(503);
      answer.Headers.emplace_back("Retry-After", "1");
      fServer.Refused(fPeer, "bodies in progress over the memory budget, answered 503");
    }
    if (!handled) LogRefusedAnswer(fServer, rq, answer.Status);
    {
      std::string().swap(req.body());
      budget.Release();
    }
    if (answer.Reason.empty()) answer.Reason = std::string(HttpReasonText(answer.Status));
    if (opts.Has(scshoLogReqRespBase) && handled) {
      std::string line =
          "SCServer to:" + fPeer + " rsp: " + std::to_string(answer.Status) + " " + answer.Reason;
      if (!errText.empty()) line += " (" + errText + ")";
      fServer.Log(0, line);
    }
    keepAlive = keepAlive && !bodyPending && !fCancelled;
    SerializeAnswer(version, isHead, answer, keepAlive, wire);
    BeginWrite();
    ExpiresAfter(fServer.Timeouts.Write);
    auto [wec, wn] = co_await asio::async_write(stream, asio::buffer(wire), kTuple);
    if (wec) co_return;
    // Answered: the slot may go to a new connection while this one lingers or waits.
    EndRequest();
    if (!keepAlive) {
      co_await CloseGracefully(stream, bodyPending);
      co_return;
    }
  }
}
