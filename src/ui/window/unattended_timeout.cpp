/*
 * Watches one widget for input and calls a callback when none has come for the unattended time. A
 * single-shot timer holds the time. An event filter on the whole application restarts it for every
 * input event aimed at the watched widget or any widget inside it, and `onTimeout` runs when it
 * fires. The time comes from a test override when one is set, otherwise from the environment, read
 * once, otherwise from the settings-page default.
 */
#include "ui/window/unattended_timeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "app/settings/settings_page_rules.h"

namespace {
// Zero means no override, so `UnattendedMs` falls through to the environment value.
int gUnattendedMs = 0;  // UI thread only; 0 = not set by a test

int FromEnvironment() {
  const char* text = std::getenv("TAVRO_UNATTENDED_SECONDS");
  if (!text || !*text) return kSettingsPageUnattendedMs;
  char* end = nullptr;
  long seconds = std::strtol(text, &end, 10);
  // `end` must reach the terminator, so trailing text such as "30s" is rejected. For example "90"
  // gives 90000 ms, while "0", "4000" or "abc" fall back to the default.
  if (*end != '\0' || seconds < 1 || seconds > 3600) return kSettingsPageUnattendedMs;
  return static_cast<int>(seconds * 1000);
}

}  // namespace

bool TUnattendedTimeout::IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
      return true;
    default:
      return false;
  }
}

int TUnattendedTimeout::UnattendedMs() {
  if (gUnattendedMs > 0) return gUnattendedMs;
  // The function-local static reads the environment only on the first call that finds no override,
  // so later changes to the variable are not seen.
  static const int fromEnvironment = FromEnvironment();
  return fromEnvironment;
}

void TUnattendedTimeout::SetUnattendedMs(int ms) {
  // A zero or negative value clears the override rather than setting a zero wait.
  gUnattendedMs = ms > 0 ? ms : 0;
}

TUnattendedTimeout::TUnattendedTimeout(QWidget* watched, std::function<void()> onTimeout)
    : QObject(watched),
      fWatched(watched),
      fTimer(new QTimer(this)),
      fOnTimeout(std::move(onTimeout)) {
  fTimer->setSingleShot(true);
  connect(fTimer, &QTimer::timeout, this, [this] {
    if (fOnTimeout) fOnTimeout();
  });
  // The filter is installed on the application because input goes to the innermost child widget,
  // which the watched widget's own filter would not see.
  qApp->installEventFilter(this);
  Restart();
}

TUnattendedTimeout::~TUnattendedTimeout() {
  // `qApp` may already be gone when the widget is destroyed late in shutdown.
  if (qApp) qApp->removeEventFilter(this);
}

void TUnattendedTimeout::Restart() {
  fTimer->start(UnattendedMs());
}

void TUnattendedTimeout::Stop() {
  fTimer->stop();
}

bool TUnattendedTimeout::Active() const {
  return fTimer->isActive();
}

bool TUnattendedTimeout::eventFilter(QObject* watched, QEvent* event) {
  // Input only extends a running timer: once it has fired or `Stop` was called, only `Restart`
  // arms it again. `fWatched` becomes null when the widget is destroyed.
  if (fTimer->isActive() && fWatched && IsInput(event->type())) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Calling `start` on an active timer restarts the full interval from now.
    if (w && (w == fWatched || fWatched->isAncestorOf(w))) fTimer->start(UnattendedMs());
  }
  // The base filter returns false, so every event still reaches its receiver.
  return QObject::eventFilter(watched, event);
}
