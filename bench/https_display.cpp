// HTTPS full path: 4 keep-alive connections post a display document of 15 item lines and 2
// display lines for 3 s (TLS, bearer check, decode, hand-over, the window's update and
// paint, offscreen). bench_https measures the bare server with a handler that only answers.
#include <QApplication>
#include <chrono>
#include <string>

#include "document/tavro_display_xml.h"
#include "https_load.h"
#include "infra/secure/bearer_token.h"
#include "window_bench.h"

namespace {

constexpr int kConnections = 4;
constexpr auto kLoadTime = std::chrono::seconds(3);
// The same per-connection cap that bench_https passes, set high enough that the 3 s load time
// normally ends the run first.
constexpr int kMaxRequestsPerConnection = 1'000'000;
// Used both for the display's data security code and for the bearer token, so the server's check
// and the document's code agree.
constexpr const char* kCode = "123-456";

// The body of every request; its last item line reads "Polozka 14", which main looks for
// afterwards.
std::string SeventeenLineDocument() {
  TDisplayDocumentContent c;
  c.AccessCode = kCode;
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "1234.50 Kc"};
  for (int i = 0; i < 15; ++i) c.ItemLines.push_back("Polozka " + std::to_string(i) + " 2x 3.00");
  c.ItemLineLen = 40;
  return MakeDisplayDocument(c);
}

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  const fs::path dir =
      fs::temp_directory_path() / ("tavro_bench_https_display_" + std::to_string(::getpid()));
  const std::string securityFile = benchhttps::WriteSecurityFile(dir, tktRsa2048);
  const benchhttps::TPost req =
      benchhttps::MakePost(MakeBearerToken(kCode), SeventeenLineDocument());
  // Handed to KeepAliveLoad so the window's event loop can run, up to 30 s per wait, during the
  // load; bench_https passes nullptr instead.
  auto pump = [](const std::function<bool()>& done) {
    benchwin::RunLoopUntil(done, std::chrono::seconds(30));
  };

  // The display.
  TDisplaySettings s;
  s.TD_ServerMode = tdsmHTTP;
  // Free ports, so the display's HTTPS and discovery servers can bind.
  s.TD_ServerPort = benchhttps::FreeTcpPort();
  s.DiscoveryPort = benchwin::FreeUdpPort();
  s.TD_DataSecurityCode = kCode;
  TTavroDspFrmOptions o;
  TRecordingMessageBox messages;
  o.MessageBox = &messages;
  o.SecurityFile = securityFile;
  auto window = std::make_unique<TTavroDspFrm>(s, o);
  window->show();
  // Servers() is checked first because it may be null until the window has created its servers.
  benchwin::RunLoopUntil(
      [&] {
        return window->Controller().Servers() && window->Controller().Servers()->HttpActive();
      },
      std::chrono::seconds(10));
  if (!window->Controller().Servers()->HttpActive()) {
    std::fprintf(stderr, "the display's HTTPS server did not start\n");
    return 1;
  }
  const benchhttps::TLoadResult load = benchhttps::KeepAliveLoad(
      s.TD_ServerPort, req, kConnections, kLoadTime, kMaxRequestsPerConnection, pump);
  const double full = load.PerSecond();
  const long fullErrors = load.Errors;
  // Read before window.reset(), since the controller belongs to the window.
  const bool shown = window->Controller().ItemsText().find("Polozka 14") != std::string::npos;
  window.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);

  std::printf("https full path: %.0f req/s (%ld errors), last document %s\n", full, fullErrors,
              shown ? "shown" : "NOT shown");
  benchwin::PrintBench("https_full_path", full, "req/s");
  // Exit status 2 on any request error or when the last document never reached the items text.
  return fullErrors == 0 && shown ? 0 : 2;
}
