#pragma once
// Shared by the benchmarks that drive the real window (offscreen): a window with its UDP
// server on a free loopback port, and a probe that notes when a widget (the display band's
// label, the items area) has finished painting.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/display_servers.h"
#include "app/message_box.h"
#include "ui/window/large_text_cache.h"
#include "ui/window/media_view.h"
#include "ui/window/tavro_dsp_frm.h"

namespace benchwin {

using Clock = std::chrono::steady_clock;

// Before the QApplication: offscreen unless told otherwise, and the web engine prepared as
// the program does (the media page appears while no items are shown).
inline void PrepareQt() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrepareWebEngine();
  PrepareLargeTextCache();
}

inline uint16_t FreeUdpPort() {
  boost::asio::io_context ioc;
  boost::asio::ip::udp::socket s(
      ioc, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

// A window serving UDP on a free port; null (and said on stderr) when the server did not come
// up within 5 s.
inline std::unique_ptr<TTavroDspFrm> StartUdpWindow(TMessageBoxService& messages, uint16_t& port) {
  TDisplaySettings s;
  s.TD_ServerPort = FreeUdpPort();
  s.DiscoveryPort = FreeUdpPort();
  port = s.TD_ServerPort;
  TTavroDspFrmOptions o;
  o.MessageBox = &messages;
  auto w = std::make_unique<TTavroDspFrm>(s, o);
  w->show();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (w->Controller().Servers() && w->Controller().Servers()->UdpActive()) return w;
  }
  std::fprintf(stderr, "the window's UDP server did not start\n");
  return nullptr;
}

// Calls `painted(end of paint)` after every paint of the widget (or `painted(text, end)` for
// a label, with the text it showed): the widget paints inside the filter, so the time taken is
// the end of its paint (on the offscreen platform the backing store is flushed right after).
class TPaintProbe : public QObject {
 public:
  using TPainted = std::function<void(const QString& text, Clock::time_point end)>;
  using TWidgetPainted = std::function<void(Clock::time_point end)>;
  TPaintProbe(QWidget* widget, TWidgetPainted painted)
      : fWidget(widget), fPainted(std::move(painted)) {
    fWidget->installEventFilter(this);
  }
  TPaintProbe(QLabel* label, TPainted painted)
      : TPaintProbe(static_cast<QWidget*>(label),
                    [label, painted = std::move(painted)](Clock::time_point end) {
                      painted(label->text(), end);
                    }) {}
  // The widget may already be gone with its window.
  ~TPaintProbe() override {
    if (fWidget) fWidget->removeEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != fWidget.data() || event->type() != QEvent::Paint || fInside) return false;
    fInside = true;
    static_cast<QObject*>(fWidget.data())->event(event);  // the widget's own paint, now
    fInside = false;
    fPainted(Clock::now());
    return true;
  }

 private:
  QPointer<QWidget> fWidget;
  TWidgetPainted fPainted;
  bool fInside = false;
};

// Calls `synced(end)` after every paint pass of a window: its widgets painted, their graphics
// effects (the glow's blur) drawn and the backing store flushed. A widget's own paint ends
// before its effect is drawn, so a paint is only over at the end of the pass it ran in.
class TSyncProbe : public QObject {
 public:
  TSyncProbe(QWidget* window, std::function<void(Clock::time_point end)> synced)
      : fWindow(window), fSynced(std::move(synced)) {
    fWindow->installEventFilter(this);
  }
  ~TSyncProbe() override {
    if (fWindow) fWindow->removeEventFilter(this);
  }
  bool Inside() const { return fInside; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != fWindow.data() || event->type() != QEvent::UpdateRequest || fInside)
      return false;
    fInside = true;
    static_cast<QObject*>(fWindow.data())->event(event);  // the window's paint pass, now
    fInside = false;
    fSynced(Clock::now());
    return true;
  }

 private:
  QPointer<QWidget> fWindow;
  std::function<void(Clock::time_point end)> fSynced;
  bool fInside = false;
};

// Runs the event loop (sleeping between events, as the program does) until `done` or the
// timeout; `done` is checked every 20 ms.
inline bool RunLoopUntil(const std::function<bool()>& done, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done() || Clock::now() >= until) loop.quit();
  });
  check.start(20);
  if (!done()) loop.exec();
  return done();
}

inline void PrintBench(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.3f %s\n", name, value, unit);
  std::fflush(stdout);
}

}  // namespace benchwin
