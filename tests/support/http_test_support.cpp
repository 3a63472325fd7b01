// The TLS client and server set-up of the HTTPS tests, compiled once for every test binary
// that uses them.
#include "net/http_test_support.h"

namespace httptest {

// A function-local static built once, with thread-safe initialisation, so every test in a binary
// shares one EC P-256 "localhost" certificate and pays for key generation only once.
const TTlsKeyPair& ServerPair() {
  static const TTlsKeyPair pair = [] {
    TTlsCertRequest r;
    r.CommonName = "localhost";
    r.KeyType = tktEcP256;
    return MakeTlsCertificate(r);
  }();
  return pair;
}

// The certificate and key always go to c.pem and k.pem in dir, so a second call in the same folder
// overwrites them. ca.pem is written only for a non-empty caPem; otherwise an empty CA path is
// passed. The function returns the path of the file named name.
std::string MakeSecurityFile(const TTempDir& dir, const TTlsKeyPair& pair, const std::string& caPem,
                             std::string_view name) {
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

// Sets up a POST-only, exact-endpoint server with authentication, TLS and keep-alive on 127.0.0.1.
// The handler records request fields under log.lock and always answers 200. The log is captured by
// reference, so it must outlive srv.
void SetupDisplayServer(TSCServerHTTP& srv, const std::string& securityFile, THandlerLog& log) {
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
      // rq is taken by value, so its body can be moved out.
      log.lastBody = std::move(rq.Body);
      log.lastContentType = rq.Header("content-type");
      log.lastContentLength = rq.ContentLength;
    }
    answer(THttpAnswer::WithStatus(200));
  };
}

// -D - prints the headers, -o /dev/null drops the body and -w appends a newline plus the status
// code. The last line is therefore the code and everything before it the headers. For example,
// "…\r\n\n200" gives status 200. If there is no newline, the whole output is parsed as the code,
// and atoi yields 0 when curl printed nothing usable.
TCurlResult Curl(uint16_t port, std::string_view path, const std::string& extra) {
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

// verify_none lets the client accept the self-signed test certificate. A non-zero maxTlsVersion
// drops the security level and lowers the minimum to TLS 1.0, so tests can offer old protocol
// versions. The stream is created last because it is built from the finished context.
TTlsClient::TTlsClient(int maxTlsVersion) : fCtx(asio::ssl::context::tls_client) {
  fCtx.set_verify_mode(asio::ssl::verify_none);
  if (maxTlsVersion) {
    SSL_CTX_set_security_level(fCtx.native_handle(), 0);
    SSL_CTX_set_min_proto_version(fCtx.native_handle(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(fCtx.native_handle(), maxTlsVersion);
    SSL_CTX_set_cipher_list(fCtx.native_handle(), "DEFAULT:@SECLEVEL=0");
  }
  fStream.emplace(fIoc, fCtx);
}

TTlsClient::~TTlsClient() = default;

boost::system::error_code TTlsClient::Connect(uint16_t port, std::chrono::milliseconds t,
                                              const std::string& from) {
  // Opening and binding the socket to from before connecting gives the server a chosen source
  // address.
  auto& tcpStream = beast::get_lowest_layer(*fStream);
  if (!from.empty()) {
    tcpStream.socket().open(asio::ip::tcp::v4());
    tcpStream.socket().bind({asio::ip::make_address(from), 0});
  }
  auto ec = Run(
      [&](auto h) {
        tcpStream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                h);
      },
      t);
  // The handshake is attempted only after a successful connect.
  if (ec) return ec;
  return Run(
      [&](auto h) {
        fStream->async_handshake(asio::ssl::stream_base::client,
                                 [h](boost::system::error_code e) { h(e); });
      },
      t);
}

boost::system::error_code TTlsClient::Send(http::request<http::string_body>& req,
                                           std::chrono::milliseconds t) {
  // Sets Content-Length (or chunking) to match the body before writing.
  req.prepare_payload();
  return Run(
      [&](auto h) {
        http::async_write(*fStream, req, [h](boost::system::error_code e, size_t) { h(e); });
      },
      t);
}

boost::system::error_code TTlsClient::Receive(http::response<http::string_body>& res,
                                              std::chrono::milliseconds t) {
  return Run(
      [&](auto h) {
        http::async_read(*fStream, fBuffer, res,
                         [h](boost::system::error_code e, size_t) { h(e); });
      },
      t);
}

// Returns 0 when sending or receiving fails and the HTTP status otherwise; 0 is never a valid
// status, so callers can tell the two apart.
int TTlsClient::Request(http::verb verb, std::string_view target, std::string_view token,
                        std::string body, http::response<http::string_body>* out,
                        std::chrono::milliseconds t) {
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (!token.empty()) req.set(http::field::authorization, "Bearer " + std::string(token));
  // A POST always gets the XML content type, even with an empty body.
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

boost::system::error_code TTlsClient::Write(std::string_view bytes, std::chrono::milliseconds t) {
  return Run(
      [&](auto h) {
        asio::async_write(*fStream, asio::buffer(bytes),
                          [h](boost::system::error_code e, size_t) { h(e); });
      },
      t);
}

// True only when the one-byte read ends in an error other than timed_out, such as end of stream. A
// timeout or an arriving byte gives false.
bool TTlsClient::WaitClosed(std::chrono::milliseconds t) {
  char c;
  auto ec = Run(
      [&](auto h) {
        fStream->async_read_some(asio::buffer(&c, 1),
                                 [h](boost::system::error_code e, size_t) { h(e); });
      },
      t);
  return ec && ec != asio::error::timed_out;
}

// The completion stores its code in result. restart is needed because an io_context stays stopped
// after an earlier run_for. On timeout the socket is cancelled and the context runs up to one more
// second, so the cancelled handler can finish while result and the caller's locals still exist.
boost::system::error_code TTlsClient::Run(const TStart& start, std::chrono::milliseconds t) {
  std::optional<boost::system::error_code> result;
  start([&](boost::system::error_code ec) { result = ec; });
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

// A plain TCP connection from the given source address with no TLS; the throwing asio overloads
// report any failure as an exception.
asio::ip::tcp::socket SilentSocket(asio::io_context& ioc, uint16_t port, const std::string& from) {
  asio::ip::tcp::socket s(ioc);
  s.open(asio::ip::tcp::v4());
  s.bind({asio::ip::make_address(from), 0});
  s.connect({asio::ip::make_address("127.0.0.1"), port});
  return s;
}

// Polls every 5 ms without blocking. Any error other than would_block, end of stream included,
// counts as closed. A byte that arrives is consumed and polling continues until the deadline.
bool ClosedByPeer(asio::ip::tcp::socket& s, std::chrono::milliseconds t) {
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

}  // namespace httptest
