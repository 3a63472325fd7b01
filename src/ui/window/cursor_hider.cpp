#include "ui/window/cursor_hider.h"

#include <algorithm>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TCursorHider::TCursorHider(QWidget* window, int delayMs)
    : QObject(window), fWindow(window), fTimer(new QTimer(this)) {
  fTimer->setSingleShot(true);
  fTimer->setInterval(delayMs);
  connect(fTimer, &QTimer::timeout, this, &TCursorHider::Hide);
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
      // Only input over the display: the window, its native window or a widget inside it.
      // Compared by address only: `watched` may be any object of any library (the web view's
      // scene items), and a call on it is not safe to make.
      bool ours = false;
      if (fWindow) {
        ours = watched == fWindow.data() || watched == fWindow->windowHandle();
        if (!ours) {
          const QList<QObject*> inside = fWindow->findChildren<QObject*>();
          ours = std::find(inside.begin(), inside.end(), watched) != inside.end();
        }
      }
      if (ours) {
        Show();
        fTimer->start();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void TCursorHider::Hide() {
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
