/*
 * Hides the mouse cursor after delayMs without input over the given window, using a single-shot
 * timer. An application-wide event filter watches for pointer, touch and tablet input over the
 * window; such input shows the cursor and restarts the timer. The destructor removes the filter
 * and shows the cursor again.
 */
#include "ui/cursor_hider.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TCursorHider::TCursorHider(QWidget* window, int delayMs)
    : QObject(window), fWindow(window), fTimer(new QTimer(this)) {
  fTimer->setSingleShot(true);
  fTimer->setInterval(delayMs);
  connect(fTimer, &QTimer::timeout, this, &TCursorHider::Hide);
  // Application-wide, because input arrives at child widgets and the native window, not only at
  // the window widget.
  qApp->installEventFilter(this);
  fTimer->start();
}

TCursorHider::~TCursorHider() {
  qApp->removeEventFilter(this);
  Show();
}

bool TCursorHider::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::HoverMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
    case QEvent::TabletPress: {
      // Only input over the display: widgets inside it, or its native window.
      auto* w = qobject_cast<QWidget*>(watched);
      auto* win = qobject_cast<QWindow*>(watched);
      bool ours = fWindow && ((w && (w == fWindow || fWindow->isAncestorOf(w))) ||
                              (win && win == fWindow->windowHandle()));
      if (ours) {
        Show();
        fTimer->start();
      }
      break;
    }
    default:
      break;
  }
  // False: every event passes on unchanged.
  return false;
}

void TCursorHider::Hide() {
  // Override cursors stack, so fHidden keeps each set paired with exactly one restore in Show.
  if (fHidden) return;
  // The override cursor also covers the web page, which sets cursors of its own.
  QApplication::setOverrideCursor(Qt::BlankCursor);
  fHidden = true;
}

void TCursorHider::Show() {
  if (!fHidden) return;
  QApplication::restoreOverrideCursor();
  fHidden = false;
}
