#include "net/udp/udp_listener.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

#ifdef __linux__
#include <sys/socket.h>
#endif
#ifdef _WIN32
#include <mstcpip.h>
#endif

namespace asio = boost::asio;
using asio::ip::udp;

TUdpListener::TUdpListener(TStrand strand, udp::endpoint bindTo, size_t bufferSize,
                           int kernelBuffer)
    : fStrand(std::move(strand)),
      fSocket(fStrand),
      fBindTo(bindTo),
      fBufferSize(bufferSize),
      fKernelBuffer(kernelBuffer) {}

// The last reference goes with the coroutine or with the owner that never started it: no
// receive is pending any more.
TUdpListener::~TUdpListener() = default;

void TUdpListener::Open() {
  fSocket.open(fBindTo.protocol());
  try {
    if (fBindTo.address().is_v6()) fSocket.set_option(asio::ip::v6_only(true));
    if (fKernelBuffer > 0) {
      boost::system::error_code ignored;
      fSocket.set_option(asio::socket_base::receive_buffer_size(fKernelBuffer), ignored);
#ifdef __linux__
      // The system cap (rmem_max) may be lower than wanted; a privileged process may pass it.
      if (KernelBufferSize() < fKernelBuffer) {
        int size = fKernelBuffer;
        ::setsockopt(fSocket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
      }
#endif
    }
#ifdef _WIN32
    // Otherwise an ICMP "port unreachable" for an earlier answer fails the next receive.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(fSocket.native_handle(), SIO_UDP_CONNRESET, &reportReset, sizeof(reportReset),
               nullptr, 0, &returned, nullptr, nullptr);
#endif
    fSocket.bind(fBindTo);
    fLocal = fSocket.local_endpoint();
  } catch (...) {
    boost::system::error_code ignored;
    fSocket.close(ignored);
    throw;
  }
  fOpen = true;
}

int TUdpListener::KernelBufferSize() {
  boost::system::error_code ec;
  asio::socket_base::receive_buffer_size option;
  fSocket.get_option(option, ec);
  return ec ? 0 : option.value();
}

void TUdpListener::Start(TOnDatagram onDatagram, TOnError onError) {
  fOnDatagram = std::move(onDatagram);
  fOnError = std::move(onError);
  fStop = false;
  fWait.Reset();
  // One byte more than delivered tells a datagram that did not fit (Linux truncates silently).
  fBuffer.assign(fBufferSize + 1, 0);
  {
    std::lock_guard lock(fEndLock);
    fEnded = false;
  }
  auto self = shared_from_this();
  asio::co_spawn(fStrand, Receive(), [self](const std::exception_ptr&) { self->MarkEnded(); });
}

void TUdpListener::MarkEnded() {
  {
    std::lock_guard lock(fEndLock);
    fEnded = true;
  }
  fEndCv.notify_all();
}

void TUdpListener::RequestStop() {
  fStop = true;
  fOpen = false;
  fWait.Stop();
  if (fStrand.running_in_this_thread()) {
    CloseSocket();
    return;
  }
  {
    std::lock_guard lock(fEndLock);
    // Never started (or already over): nothing else touches the socket.
    if (fEnded) {
      CloseSocket();
      return;
    }
  }
  asio::post(fStrand, [self = shared_from_this()] { self->CloseSocket(); });
}

void TUdpListener::CloseSocket() {
  boost::system::error_code ignored;
  fSocket.close(ignored);
}

void TUdpListener::WaitEnded() {
  std::unique_lock lock(fEndLock);
  fEndCv.wait(lock, [this] { return fEnded; });
}

bool TUdpListener::Ended() const {
  std::lock_guard lock(fEndLock);
  return fEnded;
}

size_t TUdpListener::SendTo(const uint8_t* data, size_t size, const udp::endpoint& to,
                            boost::system::error_code& ec) {
  return fSocket.send_to(asio::buffer(data, size), to, 0, ec);
}

asio::awaitable<void> TUdpListener::Receive() {
  udp::endpoint sender;
  asio::steady_timer pause(fStrand);
  while (!fStop) {
    auto [ec, received] = co_await fSocket.async_receive_from(asio::buffer(fBuffer), sender,
                                                              asio::as_tuple(asio::use_awaitable));
    if (fStop || !fSocket.is_open()) break;
    if (ec == asio::error::operation_aborted) continue;
    if (!ec && received > fBufferSize) ec = asio::error::message_size;
    if (ec) {
      if (fOnError) fOnError(*this, ec);
      if (ec == asio::error::bad_descriptor) break;
      // Keeps a persistent socket error from spinning a core.
      pause.expires_after(std::chrono::milliseconds(1));
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    if (!fOnDatagram) continue;
    try {
      co_await fOnDatagram(*this, std::span<const uint8_t>(fBuffer.data(), received), sender);
    } catch (...) {
      // The servers' handlers report their own failures; one datagram must not end listening.
    }
  }
  // The socket is closed here, on the strand, also when the coroutine ends on its own.
  fOpen = false;
  CloseSocket();
  fBuffer.clear();
  fBuffer.shrink_to_fit();
}
