/*
 * Serves one accepted TCP connection from that connection's own thread, using a non-blocking
 * socket and an input buffer guarded by fBufLock. Poll moves arriving bytes into the buffer,
 * briefly waiting for further segments so a document sent at once is handed on whole. ReadRaw,
 * WaitForDataOnSource, QueryConnectedEx and SourceAvailable each call Poll and then answer from
 * the buffer. Every wait runs the connection's io_context in bounded steps and ends early once the
 * context's stopping flag is set. SocketUsable combines the closed, peer-closed and socket-error
 * flags that the reads and closes set.
 */
#include "net/tcp_link.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <chrono>

#include "net/net_address.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// WaitSocket runs the io_context for at most this long per step, so a stopping flag set by another
// thread is seen within about 100 ms.
constexpr int32_t kWaitStepMs = 100;  // longest single wait, so that stopping is noticed
// A document written at once arrives in segments with gaps far below this; longer quiet
// ends the payload.
constexpr int32_t kGatherPauseMs = 50;
// A sender that never pauses still gets its bytes handed on at this pace.
constexpr int64_t kGatherMaxMs = 500;
// After ReadRaw empties the buffer, any capacity above 64 KiB is released.
constexpr size_t kKeepBufferBytes = 65536;

// ReadRaw reports these three codes as kErrConnectionReset and every other socket error as
// kErrReadException.
bool IsResetError(const boost::system::error_code& ec) {
  return ec == asio::error::connection_reset || ec == asio::error::connection_aborted ||
         ec == asio::error::broken_pipe;
}
}  // namespace

void TTcpConnectionContext::RequestClose() {
  // The close runs only when the connection's thread next runs ioc in Poll or WaitSocket, so it
  // never overlaps that thread's own socket use.
  asio::post(ioc, [this] {
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  });
}

TTCPServerClientLinkRQIndy::TTCPServerClientLinkRQIndy(
    std::shared_ptr<TTcpConnectionContext> ClientSenderLink)
    : fServerClientIndyLink(std::move(ClientSenderLink)) {
  boost::system::error_code ec;
  // read_some and write_some then return would_block instead of blocking, which Poll and WriteRaw
  // depend on; a failure here is ignored.
  fServerClientIndyLink->socket.non_blocking(true, ec);
  RefreshConnectionInfo();
  SetLogConInfo(fConnectionInfo.GetConInfoServerClient());
}

TTCPServerClientLinkRQIndy::~TTCPServerClientLinkRQIndy() = default;

void TTCPServerClientLinkRQIndy::RefreshConnectionInfo() {
  boost::system::error_code ec;
  auto remote = fServerClientIndyLink->socket.remote_endpoint(ec);
  if (!ec) fConnectionInfo.fRemoteIP = ToNetAddress(remote);
  auto local = fServerClientIndyLink->socket.local_endpoint(ec);
  if (!ec) fConnectionInfo.fLocalIP = ToNetAddress(local);
}

bool TTCPServerClientLinkRQIndy::LinkValid(bool) {
  return fServerClientIndyLink != nullptr;
}

bool TTCPServerClientLinkRQIndy::SocketUsable() const {
  return !fClosed && !fPeerClosed && !fHasSocketError && !fServerClientIndyLink->stopping &&
         fServerClientIndyLink->socket.is_open();
}

size_t TTCPServerClientLinkRQIndy::Buffered() {
  std::lock_guard lock(fBufLock);
  return fInput.size();
}

void TTCPServerClientLinkRQIndy::Poll() {
  // Only the connection's own thread touches the socket; calls from any other thread leave the
  // buffer unchanged.
  if (!IsOwnThread() || !SocketUsable()) return;
  auto& ctx = *fServerClientIndyLink;
  // Runs requests posted by the server (a close when it stops).
  ctx.ioc.restart();
  ctx.ioc.poll();
  // The close posted by RequestClose may have just run.
  if (!SocketUsable()) return;
  uint8_t chunk[16384];
  bool gotBytes = false;
  const int64_t gatherEnd = NetTickCount64() + kGatherMaxMs;
  for (;;) {
    // The min keeps the subtraction from wrapping when the buffer already holds the maximum.
    const size_t room = kMaxTcpPayloadBytes - std::min(Buffered(), kMaxTcpPayloadBytes);
    if (room == 0) {
      // Full: what waits is handed on first (nothing more is read meanwhile, so memory stays
      // flat), unless the sender is still going, then the payload is too large.
      if (gotBytes && WaitSocket(kGatherPauseMs, false)) DropOversized();
      return;
    }
    boost::system::error_code ec;
    size_t n = ctx.socket.read_some(asio::buffer(chunk, std::min(sizeof chunk, room)), ec);
    if (n > 0) {
      gotBytes = true;
      ctx.lastActivityMs = NetTickCount64();
      std::lock_guard lock(fBufLock);
      fInput.insert(fInput.end(), chunk, chunk + n);
    }
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      // Reading stops when this call got nothing, the 500 ms window ran out, or no byte followed
      // within 50 ms; a sender with 20 ms gaps is read on until the window ends.
      if (!gotBytes || NetTickCount64() >= gatherEnd || !WaitSocket(kGatherPauseMs, false)) return;
      continue;
    }
    if (ec == asio::error::eof) {
      fPeerClosed = true;
      return;
    }
    if (ec) {
      fSocketError = ec;
      fHasSocketError = true;
      return;
    }
    if (n == 0) return;
  }
}

void TTCPServerClientLinkRQIndy::DropOversized() {
  {
    std::lock_guard lock(fBufLock);
    fInput.clear();
    // Releases the memory of up to 1 MiB instead of only emptying it.
    fInput.shrink_to_fit();
  }
  fClosed = true;
  auto& ctx = *fServerClientIndyLink;
  boost::system::error_code ignored;
  ctx.socket.shutdown(tcp::socket::shutdown_both, ignored);
  ctx.socket.close(ignored);
  // A set onOversized handler replaces the log line.
  if (ctx.onOversized)
    ctx.onOversized(ctx.peer);
  else
    Log(kErrReadTooMuch, "More than " + std::to_string(kMaxTcpPayloadBytes) +
                             " bytes without a pause: discarded, connection closed");
}

bool TTCPServerClientLinkRQIndy::WaitSocket(int32_t ms, bool forWrite) {
  auto& ctx = *fServerClientIndyLink;
  if (!SocketUsable()) return false;
  bool done = false;
  boost::system::error_code result;
  // The handler writes to locals of this frame, which is why a wait that did not finish is
  // cancelled and run out below before returning.
  ctx.socket.async_wait(forWrite ? tcp::socket::wait_write : tcp::socket::wait_read,
                        [&](const boost::system::error_code& ec) {
                          done = true;
                          result = ec;
                        });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done && !ctx.stopping) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    auto step = std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(kWaitStepMs));
    ctx.ioc.restart();
    ctx.ioc.run_for(step);
  }
  if (!done) {
    boost::system::error_code ignored;
    if (ctx.socket.is_open()) ctx.socket.cancel(ignored);
    ctx.ioc.restart();
    ctx.ioc.run();  // lets the cancelled wait finish before its locals go
  }
  // A timeout, a stop or a failed wait all give false; callers re-check the socket state
  // themselves.
  return done && !result;
}

int64_t TTCPServerClientLinkRQIndy::SourceAvailable(bool forcePoll) {
  if (forcePoll || IsOwnThread()) Poll();
  return static_cast<int64_t>(Buffered());
}

bool TTCPServerClientLinkRQIndy::QueryConnectedEx(TGetConnectedExOpts options) {
  if (!fServerClientIndyLink) return false;
  // While a ReadRaw is in progress the link counts as connected without polling.
  if (fReadingReadRaw) return true;
  if (options.Has(gcoLastReadDateTimeTest) && fLastReadTick.load() != 0 &&
      NetTickCount64() - fLastReadTick.load() < 1000)
    return true;
  Poll();  // notices a peer that has closed
  // Unread buffered bytes keep the link connected even after the peer closed.
  return SocketUsable() || Buffered() > 0;
}

TCheckForDataOnSourceRes TTCPServerClientLinkRQIndy::WaitForDataOnSource(int32_t timeout) {
  if (!LinkValid(true)) return cfdosError;
  const size_t before = Buffered();
  Poll();
  if (Buffered() > before) return cfdosSuccess;
  if (!IsOwnThread() || !SocketUsable()) {
    // Nothing can arrive from here (closed, or another thread); keep the caller's pace.
    if (!IsOwnThread() && timeout > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, kWaitStepMs)));
    return cfdosTimeout;
  }
  // A negative timeout waits zero ms.
  WaitSocket(std::max(timeout, 0), false);
  Poll();
  return Buffered() > before ? cfdosSuccess : cfdosTimeout;
}

bool TTCPServerClientLinkRQIndy::ReadRaw(int64_t count, TBytes& data, int32_t timeout,
                                         int32_t& errNr, int64_t& readCount) {
  readCount = 0;
  if (timeout < 0) timeout = fReadTimeoutClient;
  // A timeout still negative after the fallback means no deadline.
  const int64_t deadline = timeout < 0 ? INT64_MAX : NetTickCount64() + timeout;
  auto failOnSocket = [&]() -> bool {
    if (fHasSocketError) {
      errNr = IsResetError(fSocketError) ? kErrConnectionReset : kErrReadException;
      LogError("SCER", "system_error", fSocketError.message(), errNr);
      return true;
    }
    if (fPeerClosed || fClosed || fServerClientIndyLink->stopping) {
      errNr = kErrConnectionClosed;
      return true;
    }
    return false;
  };
  // For example, count 10 with 4 bytes buffered and the deadline passed sets kErrReadTimeout and
  // returns false, leaving the 4 bytes buffered.
  if (count > 0) {
    Poll();
    while (static_cast<int64_t>(Buffered()) < count) {
      if (failOnSocket()) return false;
      const int64_t left = deadline - NetTickCount64();
      if (left <= 0) {
        errNr = kErrReadTimeout;
        return false;
      }
      WaitSocket(static_cast<int32_t>(std::min<int64_t>(left, kWaitStepMs)), false);
      Poll();
    }
  } else if (count < 0) {
    Poll();
  }
  {
    std::lock_guard lock(fBufLock);
    size_t take = count < 0 ? fInput.size() : static_cast<size_t>(count);
    take = std::min(take, fInput.size());
    data.insert(data.end(), fInput.begin(), fInput.begin() + static_cast<std::ptrdiff_t>(take));
    fInput.erase(fInput.begin(), fInput.begin() + static_cast<std::ptrdiff_t>(take));
    // An idle connection should not keep a large payload's memory.
    if (fInput.empty() && fInput.capacity() > kKeepBufferBytes) fInput.shrink_to_fit();
    readCount = static_cast<int64_t>(take);
  }
  return count < 0 || readCount == count;
}

bool TTCPServerClientLinkRQIndy::WriteRaw(const TBytes& data, int64_t length, int64_t offset) {
  auto& ctx = *fServerClientIndyLink;
  const uint8_t* p = data.data() + offset;
  size_t left = static_cast<size_t>(length);
  while (left > 0) {
    if (!IsOwnThread() || fClosed || ctx.stopping || !ctx.socket.is_open()) {
      LogError("WRESC", "ENetBase", "Not connected", 0);
      return false;
    }
    boost::system::error_code ec;
    // write_some may write only part; the loop goes on with the rest.
    size_t n = ctx.socket.write_some(asio::buffer(p, left), ec);
    p += n;
    left -= n;
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      // The wait's result is not checked: the next round's state checks or write_some decide.
      WaitSocket(kWaitStepMs, true);
      continue;
    }
    if (ec) {
      LogError("WRESC", "system_error", ec.message(), 0);
      return false;
    }
  }
  return true;
}

void TTCPServerClientLinkRQIndy::CloseLink() {
  {
    std::lock_guard lock(fBufLock);
    fInput.clear();
  }
  fClosed = true;
  // Only the connection's thread may close the socket directly; others post the close.
  if (IsOwnThread()) {
    boost::system::error_code ignored;
    fServerClientIndyLink->socket.shutdown(tcp::socket::shutdown_both, ignored);
    fServerClientIndyLink->socket.close(ignored);
  } else {
    fServerClientIndyLink->RequestClose();
  }
  // Repeated CloseLink calls notify the disconnection only once.
  if (!fDisconnectNotified) {
    fDisconnectNotified = true;
    NotifyClientDisconnected(this, fConnectionInfo.fRemoteIP.IP);
  }
}
