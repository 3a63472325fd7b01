#pragma once
// One bound UDP socket and its receive coroutine on the network loop; shared by the UDP
// server and the discovery responder. Datagrams are handled one after the other: the next is
// received only when the handler of the last one has finished (which may include waiting for
// the user-interface thread), so a slow display slows the reading, and datagrams wait in the
// socket's receive queue meanwhile.
#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/strand.hpp>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "net/stoppable_wait.h"

class TUdpListener : public std::enable_shared_from_this<TUdpListener> {
 public:
  // Over the io_context's own executor, not any_io_executor: it then fits inside the
  // coroutines' type-erased executor without a shared, fence-counted copy, which the thread
  // sanitizer cannot follow.
  using TStrand = boost::asio::strand<boost::asio::io_context::executor_type>;
  // Runs on the listener's strand; `data` and `from` are valid until it has finished.
  using TOnDatagram = std::function<boost::asio::awaitable<void>(
      TUdpListener& listener, std::span<const uint8_t> data,
      const boost::asio::ip::udp::endpoint& from)>;
  using TOnError = std::function<void(TUdpListener& listener, const boost::system::error_code& ec)>;

  // bufferSize: the largest datagram delivered whole; longer ones are dropped as errors.
  // kernelBuffer: wanted SO_RCVBUF in bytes (0: leave the system's). Every listener of one
  // server shares its strand, so the server's handlers never run at the same time.
  TUdpListener(TStrand strand, boost::asio::ip::udp::endpoint bindTo, size_t bufferSize,
               int kernelBuffer);
  ~TUdpListener();
  TUdpListener(const TUdpListener&) = delete;
  TUdpListener& operator=(const TUdpListener&) = delete;

  // Opens and binds the socket; throws boost::system::system_error on failure.
  void Open();
  // Starts the receive coroutine (the listener keeps itself alive until it ends).
  void Start(TOnDatagram onDatagram, TOnError onError);
  // Any thread, never waits: closes the socket (at once on the strand, else posted to it) and
  // releases a handler waiting in Await.
  void RequestStop();
  // Outside the loop: waits until the receive coroutine has ended (at once if it never ran).
  void WaitEnded();
  bool Ended() const;

  bool IsOpen() const { return fOpen.load(); }
  boost::asio::ip::udp::endpoint LocalEndpoint() const { return fLocal; }
  // For answers from the handler (on the strand).
  size_t SendTo(const uint8_t* data, size_t size, const boost::asio::ip::udp::endpoint& to,
                boost::system::error_code& ec);
  // For a handler that waits for someone else: T{} when the listener stops meanwhile.
  template <class T>
  boost::asio::awaitable<T> Await(std::function<void(std::function<void(T)>)> start) {
    return fWait.Await<T>(std::move(start));
  }
  // The kernel receive buffer the socket got.
  int KernelBufferSize();

 private:
  boost::asio::awaitable<void> Receive();
  void CloseSocket();
  void MarkEnded();

  TStrand fStrand;
  boost::asio::ip::udp::socket fSocket;
  boost::asio::ip::udp::endpoint fBindTo;
  boost::asio::ip::udp::endpoint fLocal;
  size_t fBufferSize;
  int fKernelBuffer;
  std::vector<uint8_t> fBuffer;
  std::atomic<bool> fOpen{false};
  std::atomic<bool> fStop{false};
  TStoppableWait fWait;
  TOnDatagram fOnDatagram;
  TOnError fOnError;
  mutable std::mutex fEndLock;
  std::condition_variable fEndCv;
  bool fEnded = true;
};
