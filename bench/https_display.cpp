// HTTPS full path: 4 keep-alive connections post a display document of 15 item lines and 2
// display lines for 3 s (TLS, bearer check, decode, hand-over, the window's update and
// paint, offscreen). bench_https measures the bare server with a handler that only answers.
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "document/tavro_display_xml.h"
#include "infra/bearer_token.h"
#include "net/security_file.h"
#include "net/tls_selfsigned.h"
#include "window_bench.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kConnections = 4;
constexpr auto kLoadTime = std::chrono::seconds(3);
constexpr const char* kCode = "123-456";

uint16_t FreeTcpPort() {
  asio::io_context ioc;
  tcp::acceptor a(ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return a.local_endpoint().port();
}

std::string WriteSecurityFile(const fs::path& dir) {
  fs::create_directories(dir);
  TTlsCertRequest r;
  r.CommonName = "localhost";
  r.KeyType = tktRsa2048;
  TTlsKeyPair pair = MakeTlsCertificate(r);
  TSecurityXML sx;
  std::string xml;
  sx.SaveSecurity(pair.CertPem, pair.KeyPem, "", xml);
  const std::string file = (dir / "qpxwsbnc_qcsfcw.wrx").string();
  WriteOwnerOnlyFile(file, xml, "cannot write");
  return file;
}

std::string SeventeenLineDocument() {
  TDisplayDocumentContent c;
  c.AccessCode = kCode;
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "1234.50 Kc"};
  for (int i = 0; i < 15; ++i) c.ItemLines.push_back("Polozka " + std::to_string(i) + " 2x 3.00");
  c.ItemLineLen = 40;
  return MakeDisplayDocument(c);
}

// Requests per second of kConnections clients for kLoadTime; `pump` runs meanwhile on this
// thread (the window's event loop). Non-200 answers count as errors.
double Load(uint16_t port, const std::string& body, long& errors,
            const std::function<void(const std::function<bool()>&)>& pump) {
  const std::string token = MakeBearerToken(kCode);
  std::atomic<long> count{0}, bad{0};
  std::atomic<int> running{kConnections};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end = start + kLoadTime;
  for (int c = 0; c < kConnections; ++c) {
    threads.emplace_back([&] {
      try {
        asio::io_context ioc;
        asio::ssl::context ctx{asio::ssl::context::tls_client};
        ctx.set_verify_mode(asio::ssl::verify_none);
        beast::ssl_stream<tcp::socket> stream(ioc, ctx);
        stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
        stream.next_layer().set_option(tcp::no_delay(true));
        stream.handshake(asio::ssl::stream_base::client);
        http::request<http::string_body> req{http::verb::post, "/tavrodisplay/v2/", 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::authorization, "Bearer " + token);
        req.set(http::field::content_type, "application/xml; charset=utf-8");
        req.body() = body;
        req.prepare_payload();
        beast::flat_buffer buf;
        for (int i = 0; i < 1'000'000 && Clock::now() < end; ++i) {
          http::write(stream, req);
          http::response<http::empty_body> res;
          http::read(stream, buf, res);
          if (res.result_int() != 200) ++bad;
          ++count;
        }
        boost::system::error_code ec;
        stream.next_layer().close(ec);
      } catch (const std::exception&) {
        ++bad;
      }
      --running;
    });
  }
  pump([&] { return running == 0; });
  for (auto& t : threads) t.join();
  errors = bad;
  return count / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  const fs::path dir =
      fs::temp_directory_path() / ("tavro_bench_https_display_" + std::to_string(::getpid()));
  const std::string securityFile = WriteSecurityFile(dir);
  const std::string body = SeventeenLineDocument();
  auto pump = [](const std::function<bool()>& done) {
    benchwin::RunLoopUntil(done, std::chrono::seconds(30));
  };

  // The display.
  TDisplaySettings s;
  s.TD_ServerMode = tdsmHTTP;
  s.TD_ServerPort = FreeTcpPort();
  s.DiscoveryPort = benchwin::FreeUdpPort();
  s.TD_DataSecurityCode = kCode;
  TTavroDspFrmOptions o;
  o.RunAppStartup = false;
  TRecordingMessageBox messages;
  o.MessageBox = &messages;
  o.SecurityFile = securityFile;
  auto window = std::make_unique<TTavroDspFrm>(s, o);
  window->show();
  benchwin::RunLoopUntil(
      [&] {
        return window->Controller().Servers() && window->Controller().Servers()->HttpActive();
      },
      std::chrono::seconds(10));
  if (!window->Controller().Servers()->HttpActive()) {
    std::fprintf(stderr, "the display's HTTPS server did not start\n");
    return 1;
  }
  long fullErrors = 0;
  const double full = Load(s.TD_ServerPort, body, fullErrors, pump);
  const bool shown = window->Controller().ItemsText().find("Polozka 14") != std::string::npos;
  window.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);

  std::printf("https full path: %.0f req/s (%ld errors), last document %s\n", full, fullErrors,
              shown ? "shown" : "NOT shown");
  benchwin::PrintBench("https_full_path", full, "req/s");
  return fullErrors == 0 && shown ? 0 : 2;
}
