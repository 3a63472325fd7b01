// From `sendto` of a datagram to the end of its paint, through the real window, UDP server and
// Qt event loop (offscreen): median, 99th percentile and maximum. First pole text at 1, 10 and
// 100 updates per second (the display band). Then a register's sale at 100 documents per second
// in a 1920×1080 window, the same documents shown as item lines (SaleView=text) and as the sale
// view (SaleView=rich) one after the other: a document counts as painted when the band and the
// items area (item-lines label or sale view) have both painted it. A paint ends with its
// window's paint pass (glow included). A sender thread keeps the rate; every payload carries
// its number, so each paint is matched with its send.
// Sample counts: argv[1..4] (defaults 20, 100, 1000 pole texts, 1000 documents per view).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sale_documents.h"
#include "ui/sale/sale_view.h"
#include "window_bench.h"

namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using benchwin::Clock;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  return v[i];
}

enum TPayloadKind { pkPoleText, pkSaleAsText, pkSaleView };

// The number after `marker` in `text`, -1 when there is none.
int NumberAfter(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return -1;
  qsizetype end = at + marker.size();
  while (end < text.size() && text[end].isDigit()) ++end;
  bool ok = false;
  const int n = text.mid(at + marker.size(), end - at - marker.size()).toInt(&ok);
  return ok ? n : -1;
}

// The document number the items area painted, -1 when it shows none of this series.
int ItemsAreaNumber(TTavroDspFrm& window, TPayloadKind kind, const QString& marker) {
  if (kind == pkSaleAsText) return NumberAfter(window.ItemsLabel()->text(), marker);
  for (const auto& row : window.SaleView()->Geometry().Rows)
    if (const int n = NumberAfter(row.NameText, marker); n >= 0) return n;
  return -1;
}

// Latencies in ms of `count` payloads sent `rate` times a second; fewer when paints go missing.
std::vector<double> Measure(TTavroDspFrm& window, uint16_t port, TPayloadKind kind, int rate,
                            int count, int& unseen) {
  static int series = 0;
  const int s = ++series;
  const QString prefix = QString("R%1 ").arg(s);
  const std::string tag = std::to_string(s) + "/";
  const QString itemsMarker = QString::fromStdString(benchsale::DiscountName(tag));
  // Written before the clock starts: the sender only sends.
  std::vector<std::string> payloads(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string band = prefix.toStdString() + std::to_string(i);
    payloads[static_cast<size_t>(i)] =
        kind == pkPoleText ? band + "\r\nCELKEM 12.50"
                           : benchsale::SaleDocument(20 + i % 31, tag + std::to_string(i), band);
  }
  std::vector<int64_t> sentNs(static_cast<size_t>(count), 0);
  std::vector<int64_t> bandNs(static_cast<size_t>(count), 0), itemsNs(bandNs);
  auto note = [&](std::vector<int64_t>& at, int n, Clock::time_point end) {
    if (n < 0 || n >= count || at[static_cast<size_t>(n)] != 0) return;  // the first paint counts
    at[static_cast<size_t>(n)] = end.time_since_epoch().count();
  };
  // A widget's paint counts when its window's paint pass ends (the glow is drawn after it).
  std::vector<int> bandPending, itemsPending;
  benchwin::TSyncProbe sync(&window, [&](Clock::time_point end) {
    for (int n : bandPending) note(bandNs, n, end);
    for (int n : itemsPending) note(itemsNs, n, end);
    bandPending.clear();
    itemsPending.clear();
  });
  auto painted = [&](std::vector<int>& pending, std::vector<int64_t>& at, int n,
                     Clock::time_point end) {
    if (sync.Inside())
      pending.push_back(n);
    else
      note(at, n, end);
  };
  benchwin::TPaintProbe band(
      window.DisplayLabel(), [&](const QString& text, Clock::time_point end) {
        if (text.startsWith(prefix))
          painted(bandPending, bandNs, text.mid(prefix.size()).section('\n', 0, 0).toInt(), end);
      });
  QWidget* itemsArea = nullptr;
  if (kind == pkSaleAsText) itemsArea = window.ItemsLabel();
  if (kind == pkSaleView) itemsArea = window.SaleView();  // null before the first sale
  std::unique_ptr<benchwin::TPaintProbe> items;
  if (itemsArea)
    items = std::make_unique<benchwin::TPaintProbe>(itemsArea, [&](Clock::time_point end) {
      painted(itemsPending, itemsNs, ItemsAreaNumber(window, kind, itemsMarker), end);
    });
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    asio::io_context ioc;
    udp::socket sock(ioc, udp::endpoint(udp::v4(), 0));
    const udp::endpoint target(asio::ip::address_v4::loopback(), port);
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = Clock::now();
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_until(next);
      next += period;
      std::atomic_ref<int64_t>(sentNs[static_cast<size_t>(i)])
          .store(Clock::now().time_since_epoch().count());
      boost::system::error_code ec;  // a lost datagram shows as not painted
      sock.send_to(asio::buffer(payloads[static_cast<size_t>(i)]), target, 0, ec);
    }
    sending = false;
  });
  // The sender's time plus a second for the last paint.
  benchwin::RunLoopUntil([&] { return !sending; }, std::chrono::seconds(count / rate + 30));
  const auto until = Clock::now() + std::chrono::seconds(1);
  benchwin::RunLoopUntil([&] { return Clock::now() >= until; }, std::chrono::seconds(2));
  sender.join();
  std::vector<double> out;
  unseen = 0;
  for (size_t i = 0; i < sentNs.size(); ++i) {
    int64_t end = bandNs[i];
    if (kind != pkPoleText)
      end = std::min(bandNs[i], itemsNs[i]) == 0 ? 0 : std::max(end, itemsNs[i]);
    if (end != 0 && sentNs[i] != 0)
      out.push_back(static_cast<double>(end - sentNs[i]) / 1e6);
    else
      ++unseen;  // overtaken by a newer payload before it was painted, or lost
  }
  return out;
}

bool Report(const std::string& name, const char* what, int rate, const std::vector<double>& l,
            int unseen) {
  if (l.empty()) {
    std::fprintf(stderr, "no paint seen: %s at %d/s\n", what, rate);
    return false;
  }
  std::printf("datagram -> paint, %s at %d/s: %zu samples (%d not painted on their own)\n", what,
              rate, l.size(), unseen);
  benchwin::PrintBench((name + "_median").c_str(), Percentile(l, 0.5), "ms");
  benchwin::PrintBench((name + "_p99").c_str(), Percentile(l, 0.99), "ms");
  benchwin::PrintBench((name + "_max").c_str(), Percentile(l, 1.0), "ms");
  // Payloads overtaken before their paint: the latencies above leave them out.
  benchwin::PrintBench(
      (name + "_painted").c_str(),
      100.0 * static_cast<double>(l.size()) / static_cast<double>(l.size() + unseen), "%");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchwin::PrepareQt();
  QApplication app(argc, argv);
  auto countArg = [&](int i, int fallback) {
    return argc > i ? std::max(1, std::atoi(argv[i])) : fallback;
  };
  TRecordingMessageBox messages;
  uint16_t port = 0;
  auto window = benchwin::StartUdpWindow(messages, port);
  if (!window) return 1;
  int status = 0;
  {
    int unseen = 0;  // a second unmeasured: the first paints of a new window are slow
    Measure(*window, port, pkPoleText, 10, 10, unseen);
  }
  const int rates[] = {1, 10, 100};
  const int defaults[] = {20, 100, 1000};
  for (int r = 0; r < 3; ++r) {
    int unseen = 0;
    const auto l =
        Measure(*window, port, pkPoleText, rates[r], countArg(r + 1, defaults[r]), unseen);
    if (!Report("datagram_to_paint_" + std::to_string(rates[r]) + "hz", "pole text", rates[r], l,
                unseen))
      status = 2;
  }

  const std::string biggest = benchsale::SaleDocument(50, "1/999", "R1 999");
  std::printf("sale documents: 20 to 50 goods, %zu bytes with 50\n", biggest.size());
  if (biggest.size() > 65507) {
    std::fprintf(stderr, "a sale document does not fit in one datagram\n");
    return 2;
  }
  window->resize(1920, 1080);
  window->Controller().Settings().TD_DataSecurityCode = benchsale::kAccessCode;
  const int documents = countArg(4, 1000);
  const struct {
    TPayloadKind Kind;
    bool Rich;
    const char* Name;
    const char* What;
  } views[] = {{pkSaleAsText, false, "datagram_to_paint_sale_text_100hz", "sale as item lines"},
               {pkSaleView, true, "datagram_to_paint_sale_view_100hz", "sale view"}};
  for (const auto& v : views) {
    window->Controller().Settings().SaleViewRich = v.Rich;
    int unseen = 0;
    // A second unmeasured: the view comes up, the media page gives way, fonts are cached.
    Measure(*window, port, v.Kind, 100, 100, unseen);
    if (v.Rich && (!window->SaleView() || !window->SaleView()->isVisible())) {
      std::fprintf(stderr, "the sale view did not show\n");
      status = 2;
      continue;
    }
    const auto l = Measure(*window, port, v.Kind, 100, documents, unseen);
    if (!Report(v.Name, v.What, 100, l, unseen)) status = 2;
  }
  window.reset();
  return status;
}
