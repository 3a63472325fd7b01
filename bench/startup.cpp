// Start-up of the display: (1) the real program, from process start until its discovery
// responder answers (it starts right after the data server became active) and its main-
// process memory then; (2) in-process, the window's main-process memory once a web view has
// been created and has loaded a page in the items area.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/display_servers.h"
#include "app/message_box.h"
#include "bench_lines.h"
#include "ui/window/media_view.h"
#include "ui/window/tavro_dsp_frm.h"

// Passed to posix_spawn below, so the display starts with this process's environment, including
// any QT_QPA_PLATFORM set in main.
extern char** environ;

namespace {

namespace asio = boost::asio;
using asio::ip::udp;
namespace fs = std::filesystem;

// Binding to port 0 lets the system pick a free loopback port; the socket closes on return, so the
// number is only very likely to still be free when the display binds it.
uint16_t FreeUdpPort() {
  asio::io_context ioc;
  udp::socket s(ioc, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

// Benchmarks are built into the build folder, beside TavroDisplay.
fs::path BuildDir() {
  // /proc/self/exe resolves to this benchmark's own executable, so its parent folder is the build
  // folder.
  return fs::read_symlink("/proc/self/exe").parent_path();
}

// VmRSS of a process in MiB.
double RssMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Real executable, in a folder of its own; bounded to 10 s per start.
void BM_ProcessStartToServerActive(benchmark::State& state) {
  // A folder named by this process's id keeps the display's Settings apart from other runs.
  fs::path dir = BuildDir() / "bench_tmp" / std::to_string(getpid());
  fs::create_directories(dir / "Settings");
  std::error_code ec;
  // The error is collected, not thrown: if the link cannot be made, posix_spawn fails and the
  // benchmark skips with "cannot start".
  fs::create_hard_link(BuildDir() / "TavroDisplay", dir / "TavroDisplay", ec);
  double rss = 0;
  for (auto _ : state) {
    uint16_t port = FreeUdpPort(), disc = FreeUdpPort();
    std::string exe = (dir / "TavroDisplay").string();
    std::string a1 = "-port=" + std::to_string(port), a2 = "-discport=" + std::to_string(disc);
    char* argv[] = {exe.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = -1;
    auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stdout and stderr go to /dev/null so its output cannot mix into the benchmark's
    // report.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start");
      break;
    }
    posix_spawn_file_actions_destroy(&fa);
    asio::io_context ioc;
    udp::socket s(ioc, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    // Non-blocking makes receive_from return at once when no answer has come yet, so the loop
    // re-sends the request about every 5 ms until it gets an answer or 10 s pass.
    s.non_blocking(true);
    bool answered = false;
    std::string req = R"({"net_disc":"tavrodisplay","mode":"req"})";
    while (!answered && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      s.send_to(asio::buffer(req), udp::endpoint(asio::ip::address_v4::loopback(), disc));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      char buf[512];
      udp::endpoint from;
      boost::system::error_code rec;
      answered = s.receive_from(asio::buffer(buf), from, 0, rec) > 0 && !rec;
    }
    auto end = std::chrono::steady_clock::now();
    // Read before the kill, while the process and its /proc entry still exist.
    rss = RssMiB(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!answered) {
      state.SkipWithError("server did not become active");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // Only the last iteration's memory is reported.
  state.counters["main_rss_MiB"] = rss;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProcessStartToServerActive)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

TRecordingMessageBox gMessages;

// In-process: window created, first server start done, a web view made and loaded.
void BM_WindowWithWebViewMemory(benchmark::State& state) {
  for (auto _ : state) {
    TDisplaySettings s;
    s.TD_ServerPort = FreeUdpPort();
    s.DiscoveryPort = FreeUdpPort();
    TTavroDspFrmOptions o;
    o.MessageBox = &gMessages;
    QElapsedTimer t;
    t.start();
    auto w = std::make_unique<TTavroDspFrm>(s, o);
    w->show();
    // Polls events for up to 5 s until the controller has servers and its UDP server is active; if
    // that never happens, toActiveMs is about 5000.
    while (t.elapsed() < 5000 &&
           !(w->Controller().Servers() && w->Controller().Servers()->UdpActive()))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double toActiveMs = static_cast<double>(t.elapsed());
    // Parented to the media view, so Qt deletes the view with the window at w.reset().
    auto* view = new QWebEngineView(w->MediaView());
    view->resize(w->MediaView()->size());
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    view->setHtml("<html><body style='background:#F0F0F0'>Tavro Display</body></html>",
                  QUrl("about:blank"));
    w->MediaView()->show();
    view->show();
    // Shares the timer started before the window was made, so the 15 s bound counts from window
    // creation, not from setHtml.
    while (!loaded && t.elapsed() < 15000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["window_to_server_active_ms"] = toActiveMs;
    state.counters["main_rss_with_webview_MiB"] = RssMiB(getpid());
    state.counters["page_loaded"] = loaded ? 1 : 0;
    state.SetIterationTime(static_cast<double>(t.elapsed()) / 1000.0);
    w.reset();
  }
}
BENCHMARK(BM_WindowWithWebViewMemory)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps any platform the caller already set; offscreen is only the default.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrepareWebEngine();
  QApplication app(argc, argv);
  // QApplication has already taken its own options out of argv, so the benchmark library parses
  // only what is left.
  benchmark::Initialize(&argc, argv);
  TBenchLineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
