#pragma once
// Server side of one TCP connection: the socket with its input buffer, run from the
// connection's own thread. Every wait is bounded and ends early when the server stops.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/client_link_base.h"

// The most one connection hands on as one payload: far larger than any real display document
// (a long receipt is some tens of KiB); without it one sender could fill the memory.
inline constexpr size_t kMaxTcpPayloadBytes = size_t{1} << 20;

// One accepted connection as the server keeps it. The socket and its io_context are used
// only by the connection's thread; other threads reach it by posting to the io_context.
struct TTcpConnectionContext {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket{ioc};
  std::atomic<bool> stopping{false};  // the server is stopping: waits end, Connected is False
  std::atomic<bool> finished{false};  // the thread has left its procedure
  std::atomic<bool> evicted{false};   // closed by the server to admit another connection
  // Tick count (ms) of the accept or of the last read that returned bytes.
  std::atomic<int64_t> lastActivityMs{0};
  std::string peer;  // remote address, set before the connection's thread starts
  std::thread thread;
  // Told (with the peer) when a payload over kMaxTcpPayloadBytes was dropped; any thread.
  std::function<void(const std::string& peer)> onOversized;
  // Asks the connection's thread to close the socket; safe from any thread.
  void RequestClose();
};

class TTCPServerClientLinkRQIndy : public TTcpServerClientBaseLinkRQ {
 public:
  // Created in the connection's thread.
  explicit TTCPServerClientLinkRQIndy(std::shared_ptr<TTcpConnectionContext> ClientSenderLink);
  ~TTCPServerClientLinkRQIndy() override;

  bool PeerClosed() const { return fPeerClosed.load(); }

 protected:
  bool WriteRaw(const TBytes& data, int64_t length, int64_t offset) override;
  bool ReadRaw(int64_t count, TBytes& data, int32_t timeout, int32_t& errNr,
               int64_t& readCount) override;
  void RefreshConnectionInfo() override;
  TCheckForDataOnSourceRes WaitForDataOnSource(int32_t timeout) override;
  bool LinkValid(bool checkConnection) override;
  int64_t SourceAvailable(bool forcePoll) override;
  bool QueryConnectedEx(TGetConnectedExOpts options) override;
  void CloseLink() override;

 private:
  // Moves what has arrived into the input buffer (own thread only). Bytes still streaming in
  // are awaited briefly, so that a document sent at once is handed on whole.
  void Poll();
  // The sender went past kMaxTcpPayloadBytes without a pause: nothing of it is handed on
  // and the connection is closed.
  void DropOversized();
  // Waits up to ms for the socket to become readable (or ready for writing).
  bool WaitSocket(int32_t ms, bool forWrite);
  size_t Buffered();
  bool SocketUsable() const;

  std::shared_ptr<TTcpConnectionContext> fServerClientIndyLink;
  std::mutex fBufLock;
  std::vector<uint8_t> fInput;
  std::atomic<bool> fPeerClosed{false};
  std::atomic<bool> fClosed{false};
  boost::system::error_code fSocketError;
  std::atomic<bool> fHasSocketError{false};
  bool fDisconnectNotified = false;
};
