#pragma once
// One connection of TSCServerHTTP: its own thread running its own I/O context, so a handler
// that blocks (the display hands the body to the UI thread and waits) holds only this
// connection. All socket waits carry deadlines; Cancel closes the socket from any thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "net/http_server.h"

class THttpConnection : public std::enable_shared_from_this<THttpConnection> {
 public:
  THttpConnection(TSCServerHTTP& server, std::shared_ptr<boost::asio::ssl::context> tls);
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // Takes over an accepted socket and starts the connection's thread.
  void Start(int nativeSocket, bool v6);
  // Closes the socket (from any thread); the thread then ends.
  void Cancel();
  void Join();
  bool IsOpen() const { return fOpen.load(); }
  TSCServerClient& Client() { return fClient; }

 private:
  using TTlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

  void Run();
  boost::asio::awaitable<void> Session();
  template <class Stream>
  boost::asio::awaitable<void> Serve(Stream& stream);
  template <class Stream>
  boost::asio::awaitable<void> CloseGracefully(Stream& stream, bool drain);
  void CloseNow();
  boost::beast::tcp_stream& Lowest();

  TSCServerHTTP& fServer;
  std::shared_ptr<boost::asio::ssl::context> fTlsContext;
  boost::asio::io_context fIoc{1};
  std::optional<TTlsStream> fTls;
  std::optional<boost::beast::tcp_stream> fPlain;
  std::thread fThread;
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fOpen{false};
  TSCServerClient fClient{this};
};
