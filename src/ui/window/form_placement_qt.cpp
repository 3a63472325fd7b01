/*
 * Adapts a Qt top-level widget to IFormPlacement, so saved placement can be read from and written
 * to the widget's frame, window state, frame flag and screen sizes. SetBounds applies a rectangle
 * at once; if the window is not visible yet, it also keeps the rectangle in fPending. The event
 * filter applies that rectangle again on the first Show. Bounds reports a pending rectangle rather
 * than the live geometry. Once the widget is gone, every call returns an empty or default value.
 */
#include "ui/window/form_placement_qt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {
TFormRect ToRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}
}  // namespace

TQtFormPlacement::TQtFormPlacement(QWidget* window, QString name)
    : fWindow(window), fName(std::move(name)) {
  if (fWindow) fWindow->installEventFilter(this);
}

bool TQtFormPlacement::eventFilter(QObject* watched, QEvent* event) {
  // The pending rectangle is cleared before Apply, so later Show events leave a window the user
  // has moved where it is.
  if (watched == fWindow && event->type() == QEvent::Show && fPending) {
    TFormRect r = *fPending;
    fPending.reset();
    Apply(r);
  }
  return QObject::eventFilter(watched, event);
}

std::string TQtFormPlacement::FormName() const {
  if (!fName.isEmpty()) return fName.toStdString();
  return fWindow ? fWindow->objectName().toStdString() : std::string();
}

TFormRect TQtFormPlacement::Bounds() const {
  if (fPending) return *fPending;
  if (!fWindow) return {};
  // Full screen (kiosk): the placement to keep is the one the window returns to.
  if (fWindow->isFullScreen() && fWindow->normalGeometry().isValid())
    return ToRect(fWindow->normalGeometry());
  return ToRect(fWindow->frameGeometry());
}

void TQtFormPlacement::SetBounds(const TFormRect& r) {
  if (!fWindow) return;
  // Applied both now and on Show: now gives the hidden window a usable size, and Show corrects it
  // once the frame exists.
  if (!fWindow->isVisible()) fPending = r;
  Apply(r);
}

void TQtFormPlacement::Apply(const TFormRect& r) {
  // The frame's extra size is known only once the window has one; before that it is 0.
  const QRect frame = fWindow->frameGeometry();
  // Example: frame 802x595 around a client area of 800x570 gives extraW 2 and extraH 25, so a
  // saved 800x600 makes the client area 798x575.
  const int extraW = frame.width() - fWindow->width();
  const int extraH = frame.height() - fWindow->height();
  fWindow->move(r.Left, r.Top);  // move() places the frame
  // Clamped to 1, so a rectangle smaller than the frame never gives a zero or negative size.
  fWindow->resize(std::max(1, r.Width - extraW), std::max(1, r.Height - extraH));
}

int TQtFormPlacement::ClientWidth() const {
  return fWindow ? fWindow->width() : 0;
}
int TQtFormPlacement::ClientHeight() const {
  return fWindow ? fWindow->height() : 0;
}

TFormWindowState TQtFormPlacement::WindowState() const {
  if (!fWindow) return wsNormal;
  Qt::WindowStates s = fWindow->windowState();
  if (s & Qt::WindowMinimized) return wsMinimized;
  // Full screen has no value of its own and is reported as maximized.
  if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

void TQtFormPlacement::SetWindowState(TFormWindowState state) {
  if (!fWindow) return;
  // Only the minimized and maximized bits are replaced; full screen and the other bits stay, and
  // wsNormal clears both.
  Qt::WindowStates s = fWindow->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMaximized) s |= Qt::WindowMaximized;
  if (state == wsMinimized) s |= Qt::WindowMinimized;
  fWindow->setWindowState(s);
}

TFormBorderStyle TQtFormPlacement::BorderStyle() const {
  if (!fWindow) return bsSizeable;
  return fWindow->windowFlags().testFlag(Qt::FramelessWindowHint) ? bsNone : bsSizeable;
}

void TQtFormPlacement::SetBorderStyle(TFormBorderStyle style) {
  if (!fWindow) return;
  const bool frameless = style == bsNone;
  // Changing the flag hides the window, so an unchanged style returns early.
  if (fWindow->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  // Changing window flags hides a shown window; show it again where it was.
  const bool wasVisible = fWindow->isVisible();
  fWindow->setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (wasVisible) fWindow->show();
}

int TQtFormPlacement::ScreenWidth() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int TQtFormPlacement::ScreenHeight() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

std::vector<TFormRect> TQtFormPlacement::MonitorWorkAreas() const {
  std::vector<TFormRect> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(ToRect(s->availableGeometry()));
  return out;
}
