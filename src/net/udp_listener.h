#pragma once
// One bound UDP socket and its listener thread; shared by the UDP server and the discovery
// responder. The thread waits for a datagram at most 1000 ms at a time and calls the
// delivery callback in its own thread, one datagram after the other.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TUdpListener {
 public:
  using TOnDatagram = std::function<void(TUdpListener& listener, const uint8_t* data, size_t size,
                                         const boost::asio::ip::udp::endpoint& from)>;
  using TOnError = std::function<void(TUdpListener& listener, const boost::system::error_code& ec)>;

  // bufferSize: the largest datagram delivered whole; longer ones are dropped as errors.
  // kernelBuffer: wanted SO_RCVBUF in bytes (0: leave the system's).
  TUdpListener(boost::asio::ip::udp::endpoint bindTo, size_t bufferSize, int kernelBuffer);
  ~TUdpListener();
  TUdpListener(const TUdpListener&) = delete;
  TUdpListener& operator=(const TUdpListener&) = delete;

  // Opens and binds the socket; throws boost::system::system_error on failure.
  void Open();
  void Start(TOnDatagram onDatagram, TOnError onError);
  // RequestStop, then Join.
  void Stop();
  // Asks the loop to end at once (not after the 1000 ms step). From the listener's own
  // thread (a delivery) the socket is closed at once, since no receive is pending then.
  void RequestStop();
  // Waits for the thread and closes the socket. A delivery in progress is waited for; the
  // caller aborts its hand-over first. Does nothing in the listener's own thread.
  void Join();

  bool IsOpen() const { return fOpen.load(); }
  bool IsOwnThread() const { return fThread.get_id() == std::this_thread::get_id(); }
  std::thread::id ThreadId() const { return fThread.get_id(); }
  boost::asio::ip::udp::endpoint LocalEndpoint() const { return fLocal; }
  // For answers from the delivery callback (the thread is not receiving then).
  size_t SendTo(const uint8_t* data, size_t size, const boost::asio::ip::udp::endpoint& to,
                boost::system::error_code& ec);
  // The kernel receive buffer the socket got.
  int KernelBufferSize();

 private:
  void Loop();

  boost::asio::io_context fIoc;
  boost::asio::ip::udp::socket fSocket;
  boost::asio::ip::udp::endpoint fBindTo;
  boost::asio::ip::udp::endpoint fLocal;
  size_t fBufferSize;
  int fKernelBuffer;
  std::vector<uint8_t> fBuffer;
  std::atomic<bool> fOpen{false};
  std::atomic<bool> fStop{false};
  std::thread fThread;
  TOnDatagram fOnDatagram;
  TOnError fOnError;
};
