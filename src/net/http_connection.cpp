#include "net/http_connection.h"

#include <openssl/ssl.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "infra/code_page.h"
#include "infra/text_util.h"
#include "net/http_body_budget.h"
#include "net/http_request_policy.h"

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

std::string TSCServerClient::GetRequestHeaderValue(std::string_view aname) const {
  return ARequestLink ? ARequestLink->RawHeaderValue(aname) : std::string();
}

bool TSCServerClient::CheckClientConnectedAndAlive() const {
  return AContextLink && AContextLink->IsOpen();
}

std::string HttpPeerAddress(const asio::ip::address& address) {
  auto addr = address;
  if (addr.is_v6() && addr.to_v6().is_v4_mapped())
    addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
  return addr.to_string();
}

THttpConnection::THttpConnection(TSCServerHTTP& server,
                                 std::shared_ptr<boost::asio::ssl::context> tls, std::string peer)
    : fServer(server),
      fTlsContext(std::move(tls)),
      fIdleSince(std::chrono::steady_clock::now().time_since_epoch().count()),
      fAccepted(std::chrono::steady_clock::now()) {
  fClient.RemoteIP = std::move(peer);
}

bool THttpConnection::TryEvict() {
  int expected = kSlotIdle;
  if (!fSlot.compare_exchange_strong(expected, kSlotEvicted)) return false;
  Cancel();
  return true;
}

bool THttpConnection::BeginRequest() {
  int expected = kSlotIdle;
  return fSlot.compare_exchange_strong(expected, kSlotBusy);
}

void THttpConnection::EndRequest() {
  fIdleSince = std::chrono::steady_clock::now().time_since_epoch().count();
  int expected = kSlotBusy;
  fSlot.compare_exchange_strong(expected, kSlotIdle);
}

std::chrono::milliseconds THttpConnection::HeadTimeout() const {
  return fServer.SCClientReadTimeout > 0 ? std::chrono::milliseconds(fServer.SCClientReadTimeout)
                                         : fServer.Timeouts.RequestHead;
}

THttpConnection::~THttpConnection() {
  // The server joins every connection thread before it lets go of the connection (a
  // connection that stopped its own server is joined later through the server's base).
  Join();
}

void THttpConnection::Start(int nativeSocket, bool v6) {
  tcp::socket sock(fIoc);
  boost::system::error_code ec;
  sock.assign(v6 ? tcp::v6() : tcp::v4(), nativeSocket, ec);
  if (ec) throw ENetBase("Cannot take over the accepted socket: " + ec.message());
  auto ep = sock.remote_endpoint(ec);
  if (!ec) fClient.RemotePort = ep.port();
  sock.set_option(tcp::no_delay(true), ec);  // responses are small single writes
  if (fTlsContext) {
    fTls.emplace(std::move(sock), *fTlsContext);
    // Asio asks OpenSSL to free its record buffers whenever they are empty, which costs two
    // 17 KB allocations per request on a keep-alive connection; a connection keeps them.
    SSL_clear_mode(fTls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
  } else
    fPlain.emplace(std::move(sock));
  fOpen = true;
  fThread = std::thread([this] { Run(); });
}

void THttpConnection::Cancel() {
  fCancelled = true;
  asio::post(fIoc, [this] { CloseNow(); });
}

void THttpConnection::Join() {
  if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) fThread.join();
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
  fDeadlineTimer.async_wait([this, generation](const boost::system::error_code& ec) {
    if (ec || generation != fTimerGeneration) return;  // re-armed or cancelled
    fTimerAt = TClock::time_point::max();
    if (fDeadline == TClock::time_point::max()) return;
    if (TClock::now() < fDeadline) {
      ArmDeadlineTimer(fDeadline);
      return;
    }
    fTimedOut = true;
    CloseNow();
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
  fDeadlineTimer.cancel();  // the thread's run ends with the session
  auto& sock = Lowest();
  if (sock.is_open()) {
    sock.shutdown(tcp::socket::shutdown_both, ec);
    sock.close(ec);
  }
  fOpen = false;
}

void THttpConnection::Run() {
  TNetServerBaseRQ::TWorkerScope scope(fServer);
  try {
    asio::co_spawn(fIoc, Session(), asio::detached);
    fIoc.run();
  } catch (const std::exception& e) {
    fServer.LogError("HTTPC", e, kErrApplication);
  }
  CloseNow();
  fServer.ConnectionFinished(this);
}

asio::awaitable<void> THttpConnection::Session() {
  try {
    if (fTls) {
      // The handshake counts towards the first request head's time.
      ExpiresAt(std::min(fAccepted + fServer.Timeouts.Handshake, fAccepted + HeadTimeout()));
      auto [ec] = co_await fTls->async_handshake(asio::ssl::stream_base::server, kTuple);
      if (ec && !fCancelled)
        fServer.Refused(fClient.RemoteIP,
                        "TLS handshake failed: " + HandshakeFailureText(ec, fTimedOut));
      if (!ec && !fCancelled) co_await Serve(*fTls);
    } else {
      co_await Serve(*fPlain);
    }
  } catch (const std::exception& e) {
    fServer.LogError("HTTPS", e, kErrApplication);
  }
  CloseNow();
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
void DescribeRequest(const http::request_parser<http::string_body>& parser,
                     const TSCServerClient& client, THTTPRequestInfo& ri) {
  const auto& req = parser.get();
  ri.Command = std::string(req.method_string());
  ri.CommandType = HttpCommandTypeOf(ri.Command);
  ri.URI = std::string(req.target());
  std::string_view target = ri.URI;
  if (size_t sch = target.find("://");
      sch != std::string_view::npos && sch < target.find('/')) {  // absolute form
    size_t slash = target.find('/', sch + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  size_t hash = target.find('#');
  if (hash != std::string_view::npos) target = target.substr(0, hash);
  size_t q = target.find('?');
  if (q != std::string_view::npos) ri.QueryParams = std::string(target.substr(q + 1));
  ri.Document = PercentDecode(target.substr(0, q));
  ri.Version = req.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
  ri.RemoteIP = client.RemoteIP;
  ri.RemotePort = client.RemotePort;
  for (const auto& f : req) ri.RawHeaders.emplace_back(f.name_string(), f.value());
  if (auto cl = parser.content_length()) ri.ContentLength = static_cast<int64_t>(*cl);
  SplitContentType(req[http::field::content_type], ri.ContentType, ri.CharSet);
}

// The answer on the wire for what the handler (or the refusal) left in `rs`.
http::response<http::string_body> MakeResponse(const http::request<http::string_body>& req,
                                               const THTTPRequestInfo& ri, THTTPResponseInfo& rs,
                                               bool keepAlive) {
  http::response<http::string_body> res;
  res.version(req.version() == 10 ? 10 : 11);
  int status = rs.ResponseNo >= 100 && rs.ResponseNo <= 999 ? rs.ResponseNo : 500;
  res.result(static_cast<unsigned>(status));
  if (!rs.ResponseText.empty() && !HasCrLf(rs.ResponseText)) res.reason(rs.ResponseText);
  for (const auto& [name, value] : rs.CustomHeaders) {
    if (!name.empty() && !HasCrLf(name) && !HasCrLf(value)) res.insert(name, value);
  }
  if (!rs.ContentType.empty() && !HasCrLf(rs.ContentType))
    res.set(http::field::content_type, rs.ContentType);
  const bool isHead = ri.CommandType == hcHEAD;
  if (status != 204 && status >= 200) {
    res.content_length(isHead && rs.ContentLength >= 0 ? static_cast<uint64_t>(rs.ContentLength)
                                                       : rs.ContentText.size());
  }
  if (!isHead && status != 204 && status != 304) res.body() = std::move(rs.ContentText);
  res.keep_alive(keepAlive);
  return res;
}

// The response's bytes as Beast's serializer writes them, in one piece: copying a small
// response costs less than Beast's chain of asynchronous writes over TLS.
void SerializeResponse(http::response<http::string_body>& res, std::string& wire) {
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

THttpVerdict THttpConnection::JudgeRequest(const http::request<http::string_body>& req,
                                           THTTPRequestInfo& ri) {
  const TSCServerHTTPOpts opts = fServer.SCServerHTTPOpts;
  THttpRequestPolicy policy;
  policy.Authenticate = opts.Has(scshoAuthentificate);
  policy.Allowed = fServer.SCAllowedCommands;
  policy.NormalizedEndpoint = fServer.rt_eptocompare;
  policy.Mode = fServer.fEndpointMode;
  policy.MaxBodySize = kHttpMaxBodySize;

  THttpRequestFacts facts;
  facts.CommandType = ri.CommandType;
  facts.Document = ri.Document;
  facts.ContentLength = ri.ContentLength;
  if (policy.Authenticate) {
    auto it = req.find(http::field::authorization);
    facts.HasAuthorization = it != req.end();
    auto& known = *fServer.SCKnownPeers;
    const auto admission = fServer.fAuthThrottle.Admit(ri.RemoteIP, known.IsKnown(ri.RemoteIP));
    facts.Throttled = admission.Decision.RetryAfter;
    facts.ThrottledOverall = admission.Decision.Overall;
    if (admission.Decision.Evaluate) {
      if (facts.HasAuthorization) {
        std::string_view value = TrimControl(it->value());
        size_t sp = value.find(' ');
        ri.AuthType = std::string(value.substr(0, sp));
        ri.AuthData = sp == std::string_view::npos ? std::string()
                                                   : std::string(TrimControl(value.substr(sp + 1)));
        // Only the Bearer scheme carries credentials; every other scheme is refused.
        facts.CredentialsRefusal = fServer.CredentialsRefusal(ri.AuthType, ri.AuthData);
      }
      if (facts.HasAuthorization && facts.CredentialsRefusal.empty()) {
        ri.AuthExists = true;
        known.Remember(ri.RemoteIP);
        const int failedBefore = fServer.fAuthThrottle.Succeeded(ri.RemoteIP, admission);
        if (failedBefore > 0)
          fServer.Log(0, "SCServer fr:" + ri.RemoteIP + " access code accepted after " +
                             std::to_string(failedBefore) + " failed attempts");
      } else {
        // No credentials at all count too: a flood of them is no cheaper than guessing.
        fServer.fAuthThrottle.Failed(ri.RemoteIP, admission);
      }
    }
  }
  facts.ClientAllowed = fServer.ClientAllowed(ri.RemoteIP);
  THttpVerdict verdict = DecideHttpRequest(facts, policy);
  if (!verdict.Refusal.empty()) fServer.Refused(ri.RemoteIP, verdict.Refusal);
  if (verdict.LogRequest && opts.Has(scshoLogReqRespBase))
    fServer.Log(0, "SCServer fr:" + ri.RemoteIP + " req: " + ri.Command + " " + ri.Document);
  return verdict;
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

bool THttpConnection::RunHandler(THTTPRequestInfo& ri, THTTPResponseInfo& rs,
                                 std::string& errText) {
  ExpiresNever();
  try {
    if (fServer.OnServerClientRecSendData) fServer.OnServerClientRecSendData(fClient, ri, rs);
  } catch (const ENetConnClosedGracefully&) {
    return false;  // nobody left to answer
  } catch (const std::exception& e) {
    rs.SetResponseNo(500);
    rs.ContentText.clear();
    errText = e.what();
    fServer.LogError("SCSRV", e, kErrApplication);
  } catch (...) {
    rs.SetResponseNo(500);
    rs.ContentText.clear();
    errText = "unknown error";
  }
  return true;
}

// The body is done with: free it now, not when the connection next reads.
void THttpConnection::DropBody(THTTPRequestInfo& ri, std::string& parsed, THttpBodyBudget& budget) {
  const bool big = std::max(ri.PostStream ? ri.PostStream->capacity() : size_t{0},
                            parsed.capacity()) >= kTrimAfterBodyBytes;
  ri.PostStream.reset();
  std::string().swap(parsed);
  budget.Release();
  if (big) GiveMemoryBack();
}

void THttpConnection::LogAnswer(const THTTPRequestInfo& ri, const THTTPResponseInfo& rs,
                                const std::string& errText) {
  std::string line = "SCServer to:" + ri.RemoteIP + " rsp: " + std::to_string(rs.ResponseNo) + " " +
                     rs.ResponseText;
  if (!errText.empty()) line += " (" + errText + ")";
  fServer.Log(0, line);
}

// What an admin needs to see when a register's requests never arrive.
void THttpConnection::LogRefusedAnswer(const THTTPRequestInfo& ri, int status) {
  switch (status) {
    case 400:
      fServer.Refused(ri.RemoteIP,
                      "400, not a display payload (Content-Type must be "
                      "application/xml; charset=utf-8)");
      break;
    case 403:
      fServer.Refused(ri.RemoteIP, "403, address not among the allowed clients");
      break;
    case 404:
      fServer.Refused(ri.RemoteIP, "404, no such endpoint: " + ri.Document);
      break;
    case 405:
      fServer.Refused(ri.RemoteIP, "405, method " + ri.Command + " not allowed");
      break;
    case 413:
      fServer.Refused(ri.RemoteIP, "413, body over the size limit");
      break;
    default:
      break;
  }
}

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
    THTTPRequestInfo ri;
    THTTPResponseInfo rs;
    DescribeRequest(parser, fClient, ri);
    fClient.ARequestLink = &ri;
    fClient.AResponseLink = &rs;
    rs.SetResponseNo(400);

    bool bodyPending = !parser.is_done();
    bool handled = false;
    std::string errText;
    // This request's share of the server's body budget; given back at the latest when the
    // request ends.
    THttpBodyBudget budget(fServer.fBodyInFlight, fServer.SCBodyBudget);
    THttpVerdict verdict = JudgeRequest(req, ri);
    TBodyRead body = TBodyRead::Done;
    if (verdict.Status != 0) {
      rs.SetResponseNo(verdict.Status);
      for (auto& h : verdict.Headers) rs.CustomHeaders.push_back(std::move(h));
      if (!verdict.Text.empty()) {
        rs.ContentType = "text/plain";
        rs.ContentText = std::move(verdict.Text);
      }
    } else {
      if (bodyPending) {
        body = co_await ReadBody(stream, buffer, parser, budget);
        if (body == TBodyRead::Closed) co_return;
        if (body == TBodyRead::Done) bodyPending = false;
      }
      if (body == TBodyRead::TooLarge) {
        rs.SetResponseNo(413);
      } else if (body == TBodyRead::Done) {
        handled = true;
        // Moved, not copied: the handler reads the body where the parser put it.
        if (ri.ContentLength > 0 || parser.chunked()) ri.PostStream = std::move(req.body());
        if (!RunHandler(ri, rs, errText)) {
          fClient.ARequestLink = nullptr;
          fClient.AResponseLink = nullptr;
          co_return;
        }
      }
    }
    if (body == TBodyRead::OverBudget) {
      rs.SetResponseNo(503);
      rs.CustomHeaders.emplace_back("Retry-After", "1");
      fServer.Refused(ri.RemoteIP, "bodies in progress over the memory budget, answered 503");
    }
    if (!handled || rs.ResponseNo == 400) LogRefusedAnswer(ri, rs.ResponseNo);
    DropBody(ri, req.body(), budget);
    if (opts.Has(scshoLogReqRespBase) && handled) LogAnswer(ri, rs, errText);
    fClient.ARequestLink = nullptr;
    fClient.AResponseLink = nullptr;

    const bool keepAlive = opts.Has(scshoKeepAlive) && req.keep_alive() && !bodyPending &&
                           !rs.CloseConnection && !fCancelled;
    auto res = MakeResponse(req, ri, rs, keepAlive);
    SerializeResponse(res, wire);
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
