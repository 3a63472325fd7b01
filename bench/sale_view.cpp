// User-interface thread time to apply a 50-item data-mode document with the sale view on
// (SaleView=rich), through the real window offscreen at 1920×1080: the access check, the
// model (highlight, symbols) and the view's layout, then the same plus one full repaint.
// Decoding happens before, as on a transport thread. The apply's p99 also as the thread's CPU
// time. Samples: argv[1] (default 500).
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/received_payload.h"
#include "sale_documents.h"
#include "ui/sale/sale_view.h"
#include "window_bench.h"

namespace {

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  return v[i];
}

// Sale number n: 50 goods with a discount, subtotal, card payment and VAT in mode "data"; the
// discount's name changes with n, so each document lights a changed row.
std::string SaleDocument(int n) {
  TSendDocOptions o = benchsale::SaleOptions(50, std::to_string(n), "Celkem");
  o.mode = TSendDocMode::sdmData;
  o.items.clear();
  return BuildDisplayDocument(o, kDefaultSecuredTextKey);
}

// The thread's own CPU time: on a shared machine the wall-clock tail is mostly time spent
// waiting for a core.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  TRecordingMessageBox messages;
  uint16_t port = 0;
  auto window = benchwin::StartUdpWindow(messages, port);
  if (!window) return 1;
  window->resize(1920, 1080);
  window->Controller().Settings().TD_DataSecurityCode = benchsale::kAccessCode;
  window->Controller().Settings().SaleViewRich = true;
  std::vector<TReceivedPayload> decoded;
  for (int i = 0; i < samples + 20; ++i) decoded.push_back(DecodeReceivedPayload(SaleDocument(i)));
  std::vector<double> apply, applyPaint, applyCpu;
  QElapsedTimer t;
  for (int i = 0; i < samples + 20; ++i) {
    const double cpu = ThreadCpuMs();
    t.start();
    window->Controller().ApplyReceived(decoded[static_cast<size_t>(i)]);
    const double a = t.nsecsElapsed() / 1e6;
    const double aCpu = ThreadCpuMs() - cpu;
    if (window->SaleView()) window->SaleView()->repaint();
    const double ap = t.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    if (i >= 20) {  // the first ones warm caches and fonts
      apply.push_back(a);
      applyPaint.push_back(ap);
      applyCpu.push_back(aCpu);
    }
  }
  if (!window->SaleView() || !window->SaleView()->isVisible()) {
    std::fprintf(stderr, "the sale view did not show\n");
    return 2;
  }
  std::printf("apply a 50-item document with the sale view: %zu samples\n", apply.size());
  benchwin::PrintBench("sale_apply_median", Percentile(apply, 0.5), "ms");
  benchwin::PrintBench("sale_apply_p99", Percentile(apply, 0.99), "ms");
  benchwin::PrintBench("sale_apply_cpu_p99", Percentile(applyCpu, 0.99), "ms");
  benchwin::PrintBench("sale_apply_paint_median", Percentile(applyPaint, 0.5), "ms");
  benchwin::PrintBench("sale_apply_paint_p99", Percentile(applyPaint, 0.99), "ms");
  window.reset();
  return 0;
}
