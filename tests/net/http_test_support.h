#pragma once
// Helpers of the HTTPS server tests: a temporary folder with a security file, a server set up
// as the display sets it up (listening on 127.0.0.1 only), an in-process TLS client with
// bounded waits, and curl run as a child process.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "common/test_support.h"
#include "infra/secure/bearer_token.h"
#include "net/http/http_server.h"
#include "net/network_loop.h"
#include "net/tls/security_file.h"
#include "net/tls/tls_selfsigned.h"

using testsupport::RunCommand;

namespace httptest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr std::string_view kAccessCode = "123-456";

using testsupport::TTempDir;

inline void WriteText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One EC key pair shared by the tests (generation is the slow part).
const TTlsKeyPair& ServerPair();

// Writes a security file from PEM texts through the PEM-file path, as set-up tools do.
std::string MakeSecurityFile(const TTempDir& dir, const TTlsKeyPair& pair,
                             const std::string& caPem = {},
                             std::string_view name = kSecurityFileName);

// Records what reached the handler.
struct THandlerLog {
  std::mutex lock;
  int calls = 0;
  std::string lastDocument;
  std::optional<std::string> lastBody;
  std::string lastContentType;  // the header as sent
  int64_t lastContentLength = -2;

  int Calls() {
    std::lock_guard l(lock);
    return calls;
  }
};

// The display's settings: POST only, endpoint "tavrodisplay\v2\" exact, 10 connections,
// bearer token of the access code, TLS from the security file, keep-alive.
void SetupDisplayServer(TSCServerHTTP& srv, const std::string& securityFile, THandlerLog& log);

inline std::string ShellQuote(std::string_view s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

struct TCurlResult {
  int status = 0;       // HTTP status, 0 when none
  std::string headers;  // response head(s), lower-cased names kept as sent
  int exitCode = -1;
};

// curl against https://127.0.0.1:port + path; extra arguments are passed as they stand.
TCurlResult Curl(uint16_t port, std::string_view path, const std::string& extra);

inline std::string BearerHeader(std::string_view token) {
  return "-H " + ShellQuote("Authorization: Bearer " + std::string(token));
}

// In-process TLS client with bounded waits (async operations run for at most a deadline).
// Compiled once in the test-support library: its Beast/Asio templates are the slow part.
class TTlsClient {
 public:
  explicit TTlsClient(int maxTlsVersion = 0);
  ~TTlsClient();

  // TCP connect + TLS handshake; `from` is the local address to connect from (loopback).
  boost::system::error_code Connect(uint16_t port, std::chrono::milliseconds t = 5s,
                                    const std::string& from = {});
  boost::system::error_code Send(http::request<http::string_body>& req,
                                 std::chrono::milliseconds t = 10s);
  boost::system::error_code Receive(http::response<http::string_body>& res,
                                    std::chrono::milliseconds t = 10s);
  // One request/response; status 0 on a transport error.
  int Request(http::verb verb, std::string_view target, std::string_view token,
              std::string body = {}, http::response<http::string_body>* out = nullptr,
              std::chrono::milliseconds t = 10s);
  // Writes bytes within `t` (timed_out when the peer takes them no faster; the stream is of
  // no further use then).
  boost::system::error_code Write(std::string_view bytes, std::chrono::milliseconds t);
  // Waits until the server closes the connection (read ends with an error).
  bool WaitClosed(std::chrono::milliseconds t);

  beast::ssl_stream<beast::tcp_stream>& Stream() { return *fStream; }

 private:
  using TStart = std::function<void(std::function<void(boost::system::error_code)>)>;
  boost::system::error_code Run(const TStart& start, std::chrono::milliseconds t);

  asio::io_context fIoc;
  asio::ssl::context fCtx;
  std::optional<beast::ssl_stream<beast::tcp_stream>> fStream;
  beast::flat_buffer fBuffer;
};

// A plain TCP connection from a loopback address that never sends anything.
asio::ip::tcp::socket SilentSocket(asio::io_context& ioc, uint16_t port,
                                   const std::string& from = "127.0.0.1");

// The server closed the socket (end of file or reset) within `t`; false while it stays open.
bool ClosedByPeer(asio::ip::tcp::socket& s, std::chrono::milliseconds t);

using testsupport::WaitFor;

}  // namespace httptest
