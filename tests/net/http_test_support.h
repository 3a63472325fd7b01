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
inline const TTlsKeyPair& ServerPair() {
  static const TTlsKeyPair pair = [] {
    TTlsCertRequest r;
    r.CommonName = "localhost";
    r.KeyType = tktEcP256;
    return MakeTlsCertificate(r);
  }();
  return pair;
}

// Writes a security file from PEM texts through the PEM-file path, as set-up tools do.
inline std::string MakeSecurityFile(const TTempDir& dir, const TTlsKeyPair& pair,
                                    const std::string& caPem = {},
                                    std::string_view name = kSecurityFileName) {
  WriteText(dir.File("c.pem"), pair.CertPem);
  WriteText(dir.File("k.pem"), pair.KeyPem);
  std::string ca;
  if (!caPem.empty()) {
    WriteText(dir.File("ca.pem"), caPem);
    ca = dir.File("ca.pem");
  }
  TSecurityXML sx;
  sx.SecurityXmlDescription = "test";
  const std::string out = dir.File(name);
  sx.SaveSecurityFromFiles(dir.File("c.pem"), dir.File("k.pem"), ca, out, true);
  return out;
}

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
inline void SetupDisplayServer(TSCServerHTTP& srv, const std::string& securityFile,
                               THandlerLog& log) {
  srv.DisableLogEvents();
  srv.SCAllowedCommands = {hcPOST};
  srv.SetHttpEndPoint("tavrodisplay\\v2\\");
  srv.SetEndpointMode(emExact);
  srv.SetSCMaxConnections(10);
  srv.SCSecurityXmlFile = securityFile;
  srv.SCServerHTTPOpts = {scshoAuthentificate, scshoUseSSL, scshoKeepAlive};
  srv.SCListenAddress = "127.0.0.1";
  srv.SetSCServerListenPort(0);
  srv.SCProcessAuthTokenHash(BearerTokenText(kAccessCode), alvmClearAndSet);
  srv.OnRequest = [&log](THttpRequest rq, THttpAnswerFn answer) {
    {
      std::lock_guard l(log.lock);
      ++log.calls;
      log.lastDocument = rq.Document;
      log.lastBody = std::move(rq.Body);
      log.lastContentType = rq.Header("content-type");
      log.lastContentLength = rq.ContentLength;
    }
    answer(THttpAnswer::WithStatus(200));
  };
}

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
inline TCurlResult Curl(uint16_t port, std::string_view path, const std::string& extra) {
  std::string cmd = "curl -sk --max-time 20 -o /dev/null -D - -w '\\n%{http_code}' " + extra + " " +
                    ShellQuote("https://127.0.0.1:" + std::to_string(port) + std::string(path)) +
                    " 2>/dev/null";
  TCurlResult r;
  std::string out = RunCommand(cmd, &r.exitCode);
  size_t nl = out.rfind('\n');
  std::string code = nl == std::string::npos ? out : out.substr(nl + 1);
  r.status = std::atoi(code.c_str());
  r.headers = nl == std::string::npos ? std::string() : out.substr(0, nl);
  return r;
}

inline std::string BearerHeader(std::string_view token) {
  return "-H " + ShellQuote("Authorization: Bearer " + std::string(token));
}

// In-process TLS client with bounded waits (async operations run for at most a deadline).
class TTlsClient {
 public:
  explicit TTlsClient(int maxTlsVersion = 0) : fCtx(asio::ssl::context::tls_client) {
    fCtx.set_verify_mode(asio::ssl::verify_none);
    if (maxTlsVersion) {
      SSL_CTX_set_security_level(fCtx.native_handle(), 0);
      SSL_CTX_set_min_proto_version(fCtx.native_handle(), TLS1_VERSION);
      SSL_CTX_set_max_proto_version(fCtx.native_handle(), maxTlsVersion);
      SSL_CTX_set_cipher_list(fCtx.native_handle(), "DEFAULT:@SECLEVEL=0");
    }
    fStream.emplace(fIoc, fCtx);
  }

  // TCP connect + TLS handshake; `from` is the local address to connect from (loopback).
  boost::system::error_code Connect(uint16_t port, std::chrono::milliseconds t = 5s,
                                    const std::string& from = {}) {
    auto& tcpStream = beast::get_lowest_layer(*fStream);
    if (!from.empty()) {
      tcpStream.socket().open(asio::ip::tcp::v4());
      tcpStream.socket().bind({asio::ip::make_address(from), 0});
    }
    auto ec = Run(
        [&](auto h) {
          tcpStream.async_connect(
              asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), h);
        },
        t);
    if (ec) return ec;
    return Run([&](auto h) { fStream->async_handshake(asio::ssl::stream_base::client, h); }, t);
  }

  boost::system::error_code Send(http::request<http::string_body>& req,
                                 std::chrono::milliseconds t = 10s) {
    req.prepare_payload();
    return Run([&](auto h) { http::async_write(*fStream, req, h); }, t);
  }

  boost::system::error_code Receive(http::response<http::string_body>& res,
                                    std::chrono::milliseconds t = 10s) {
    return Run([&](auto h) { http::async_read(*fStream, fBuffer, res, h); }, t);
  }

  // One request/response; status 0 on a transport error.
  int Request(http::verb verb, std::string_view target, std::string_view token,
              std::string body = {}, http::response<http::string_body>* out = nullptr,
              std::chrono::milliseconds t = 10s) {
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + std::string(token));
    if (!body.empty() || verb == http::verb::post) {
      req.set(http::field::content_type, "application/xml; charset=utf-8");
      req.body() = std::move(body);
    }
    if (Send(req, t)) return 0;
    http::response<http::string_body> res;
    if (Receive(res, t)) return 0;
    if (out) *out = res;
    return res.result_int();
  }

  // Writes bytes within `t` (timed_out when the peer takes them no faster; the stream is of
  // no further use then).
  boost::system::error_code Write(std::string_view bytes, std::chrono::milliseconds t) {
    return Run([&](auto h) { asio::async_write(*fStream, asio::buffer(bytes), h); }, t);
  }

  // Waits until the server closes the connection (read ends with an error).
  bool WaitClosed(std::chrono::milliseconds t) {
    char c;
    auto ec = Run([&](auto h) { fStream->async_read_some(asio::buffer(&c, 1), h); }, t);
    return ec && ec != asio::error::timed_out;
  }

  beast::ssl_stream<beast::tcp_stream>& Stream() { return *fStream; }

 private:
  template <class Start>
  boost::system::error_code Run(Start&& start, std::chrono::milliseconds t) {
    std::optional<boost::system::error_code> result;
    start([&](boost::system::error_code ec, auto&&...) { result = ec; });
    fIoc.restart();
    fIoc.run_for(t);
    if (!result) {
      beast::get_lowest_layer(*fStream).socket().cancel();
      fIoc.restart();
      fIoc.run_for(1s);
      return asio::error::timed_out;
    }
    return *result;
  }

  asio::io_context fIoc;
  asio::ssl::context fCtx;
  std::optional<beast::ssl_stream<beast::tcp_stream>> fStream;
  beast::flat_buffer fBuffer;
};

// A plain TCP connection from a loopback address that never sends anything.
inline asio::ip::tcp::socket SilentSocket(asio::io_context& ioc, uint16_t port,
                                          const std::string& from = "127.0.0.1") {
  asio::ip::tcp::socket s(ioc);
  s.open(asio::ip::tcp::v4());
  s.bind({asio::ip::make_address(from), 0});
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  return s;
}

// The server closed the socket (end of file or reset) within `t`; false while it stays open.
inline bool ClosedByPeer(asio::ip::tcp::socket& s, std::chrono::milliseconds t) {
  s.non_blocking(true);
  const auto end = std::chrono::steady_clock::now() + t;
  for (;;) {
    char c;
    boost::system::error_code ec;
    s.read_some(asio::buffer(&c, 1), ec);
    if (ec && ec != asio::error::would_block) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

using testsupport::WaitFor;

}  // namespace httptest
