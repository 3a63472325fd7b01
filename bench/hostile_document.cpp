// A document asking for lines of len="2147483647" against the real window (offscreen):
// the window-thread time it costs and the peak memory of the process before and after.
// Such a document once made the fitting build and measure a string of that length.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <fstream>
#include <memory>
#include <string>

#include "app/display_servers.h"
#include "app/message_box.h"
#include "bench_lines.h"
#include "document/tavro_display_xml.h"
#include "ui/window/media_view.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

// A /proc/self/status value in MiB (VmRSS, VmHWM).
double StatusMiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(k, 0) == 0) return std::stod(line.substr(k.size())) / 1024.0;
  return 0;
}

TRecordingMessageBox gMessages;

void BM_HugeLineLengthDocument(benchmark::State& state) {
  TDisplaySettings s;
  s.TD_DataSecurityCode = "123-456";
  TTavroDspFrmOptions o;
  o.DelayedServerStart = false;
  o.MessageBox = &gMessages;
  auto w = std::make_unique<TTavroDspFrm>(s, o);
  w->show();
  QCoreApplication::processEvents();
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmAll;
  c.DisplayLines = {"HUGE", "LEN"};
  c.ItemLines = {"item"};
  c.DisplayLineLen = static_cast<int32_t>(state.range(0));
  c.ItemLineLen = static_cast<int32_t>(state.range(0));
  const std::string doc = MakeDisplayDocument(c);
  TDisplayDocumentContent normal = c;
  normal.DisplayLineLen = 24;
  normal.ItemLineLen = 48;
  const std::string normalDoc = MakeDisplayDocument(normal);
  const double hwmBefore = StatusMiB("VmHWM");
  for (auto _ : state) {
    // Alternate with a normal document, so every huge one really refits.
    w->ProcessReceivedData(normalDoc);
    QElapsedTimer t;
    t.start();
    w->ProcessReceivedData(doc);
    QCoreApplication::processEvents();  // the paint that follows
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
  }
  state.counters["peak_rss_before_MiB"] = hwmBefore;
  state.counters["peak_rss_after_MiB"] = StatusMiB("VmHWM");
  state.counters["chars_per_line_used"] = w->Controller().int_charsperl_main;
  w.reset();
}
BENCHMARK(BM_HugeLineLengthDocument)
    ->Arg(24)
    ->Arg(400)
    ->Arg(10000000)
    ->Arg(2147483647)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrepareWebEngine();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TBenchLineReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
