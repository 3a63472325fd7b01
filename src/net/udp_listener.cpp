/*
 * Opens one UDP socket and runs a thread that receives datagrams on it and hands each to a
 * callback. Open must come first: it sets the socket options, binds, and records the endpoint that
 * was actually bound. Start sizes the receive buffer and starts Loop. Loop waits for a datagram in
 * 1000 ms steps of its private io_context, so the thread alone touches the socket while it
 * receives. Stop, RequestStop and Join end the thread, and fStop is the flag that thread and
 * callers share.
 */
#include "net/udp_listener.h"

#include <boost/asio/post.hpp>
#include <chrono>

#ifdef __linux__
#include <sys/socket.h>
#endif
#ifdef _WIN32
#include <mstcpip.h>
#endif

namespace asio = boost::asio;
using asio::ip::udp;

TUdpListener::TUdpListener(udp::endpoint bindTo, size_t bufferSize, int kernelBuffer)
    : fSocket(fIoc), fBindTo(bindTo), fBufferSize(bufferSize), fKernelBuffer(kernelBuffer) {}

TUdpListener::~TUdpListener() {
  Stop();
}

void TUdpListener::Open() {
  fSocket.open(fBindTo.protocol());
  try {
    // With IPv6-only set, this socket takes no IPv4 traffic, so an IPv4 socket can bind the same
    // port.
    if (fBindTo.address().is_v6()) fSocket.set_option(asio::ip::v6_only(true));
    if (fKernelBuffer > 0) {
      boost::system::error_code ignored;
      // The error is ignored because a refused or clamped size is not fatal; the Linux branch
      // below checks what the socket got.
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
    // After binding port 0 this holds the port the system chose.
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
  // Answers 0 when the query fails.
  return ec ? 0 : option.value();
}

void TUdpListener::Start(TOnDatagram onDatagram, TOnError onError) {
  fOnDatagram = std::move(onDatagram);
  fOnError = std::move(onError);
  fStop = false;
  // One byte more than delivered tells a datagram that did not fit (Linux truncates silently).
  fBuffer.assign(fBufferSize + 1, 0);
  fThread = std::thread([this] { Loop(); });
}

void TUdpListener::Stop() {
  RequestStop();
  Join();
}

void TUdpListener::RequestStop() {
  fStop = true;
  // No receive is pending during a delivery, so the socket can close at once. Join skips its work
  // here, since a thread cannot join itself.
  if (IsOwnThread()) {
    boost::system::error_code ignored;
    fSocket.close(ignored);
    fOpen = false;
    return;
  }
  if (fThread.joinable()) {
    // Runs inside the listener's own io loop, so the socket is only touched by that thread.
    asio::post(fIoc, [this] {
      boost::system::error_code ignored;
      fSocket.cancel(ignored);
    });
  }
}

void TUdpListener::Join() {
  if (IsOwnThread()) return;
  if (fThread.joinable()) fThread.join();
  boost::system::error_code ignored;
  fSocket.close(ignored);
  fOpen = false;
  fBuffer.clear();
  fBuffer.shrink_to_fit();
}

size_t TUdpListener::SendTo(const uint8_t* data, size_t size, const udp::endpoint& to,
                            boost::system::error_code& ec) {
  return fSocket.send_to(asio::buffer(data, size), to, 0, ec);
}

void TUdpListener::Loop() {
  udp::endpoint sender;
  while (!fStop) {
    bool done = false;
    boost::system::error_code rec;
    size_t received = 0;
    // The handler writes to these locals by reference. This is safe because the handler runs
    // inside run_for on this thread, and the iteration does not end before done is set.
    fSocket.async_receive_from(asio::buffer(fBuffer), sender,
                               [&](const boost::system::error_code& ec, size_t n) {
                                 done = true;
                                 rec = ec;
                                 received = n;
                               });
    while (!done) {
      // run_for leaves the io_context stopped once it runs out of work, so each step needs restart
      // before running again.
      fIoc.restart();
      fIoc.run_for(std::chrono::milliseconds(1000));
      // Cancelling makes the handler run with operation_aborted, which sets done and ends the
      // wait.
      if (!done && fStop) {
        boost::system::error_code ignored;
        fSocket.cancel(ignored);
      }
    }
    if (fStop) break;
    // A cancelled receive without a stop request just starts a new one.
    if (rec == asio::error::operation_aborted) continue;
    if (!rec && received > fBufferSize) rec = asio::error::message_size;
    if (rec) {
      if (fOnError) fOnError(*this, rec);
      // A closed descriptor would fail every further receive, so the loop ends.
      if (rec == asio::error::bad_descriptor) break;
      // Keeps a persistent socket error from spinning a core.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // The data pointer holds only during the callback; the next receive overwrites fBuffer.
    if (fOnDatagram) fOnDatagram(*this, fBuffer.data(), received, sender);
  }
}
