#include "ui/window/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "infra/errors/error_numbers.h"
#include "infra/files/app_paths.h"
#include "infra/files/form_loader.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"

namespace {

TScreenRect ToRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

QRect ToQRect(const TScreenRect& r) {
  return {r.X, r.Y, r.Width, r.Height};
}

}  // namespace

std::vector<TScreenInfo> QtScreenInfos(const QList<QScreen*>& screens) {
  std::vector<TScreenInfo> out;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* s : screens)
    out.push_back({s->name().toStdString(), ToRect(s->geometry()), s == primary});
  return out;
}

TScreenPlacement::TScreenPlacement(QWidget* window, IFormPlacement* placement, TScreenWanted wanted,
                                   bool fullScreen)
    : QObject(window),
      fWindow(window),
      fPlacement(placement),
      fChooser(std::move(wanted), fullScreen) {
  if (fWindow) fWindow->installEventFilter(this);
}

bool TScreenPlacement::eventFilter(QObject* watched, QEvent* event) {
  // A new native window takes the widget's flags again.
  if (watched == fWindow && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
    ApplyStacking();
  return QObject::eventFilter(watched, event);
}

void TScreenPlacement::ApplyStacking() {
  if (!fWindow) return;
  QWindow* handle = fWindow->windowHandle();
  if (!handle) return;
  const bool onTop = fWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !fWaiting;
  if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
    handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

TScreenRect TScreenPlacement::Bounds() const {
  if (fPlacement) {
    TFormRect r = fPlacement->Bounds();
    return {r.Left, r.Top, r.Width, r.Height};
  }
  return ToRect(fWindow->frameGeometry());
}

void TScreenPlacement::SetBounds(const TScreenRect& r) {
  if (fPlacement)
    fPlacement->SetBounds({r.X, r.Y, r.Width, r.Height});
  else
    fWindow->setGeometry(ToQRect(r));
}

void TScreenPlacement::Start() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // The screen the saved placement lies on: the one holding the window's centre.
  int current = -1;
  const QPoint centre = ToQRect(Bounds()).center();
  for (int i = 0; i < screens.size(); ++i)
    if (screens[i]->geometry().contains(centre)) current = i;
  Apply(fChooser.Start(QtScreenInfos(screens), current), screens);
  connect(qApp, &QGuiApplication::screenAdded, this, &TScreenPlacement::OnScreenAdded);
  connect(qApp, &QGuiApplication::screenRemoved, this, &TScreenPlacement::OnScreenRemoved);
}

void TScreenPlacement::Apply(const TScreenDecision& d, const QList<QScreen*>& screens) {
  if (!d.Move || !fWindow || d.Screen < 0 || d.Screen >= screens.size()) return;
  QScreen* target = screens[d.Screen];
  fWaiting = d.Missing;
  if (d.Missing && !fReported) {
    // An error line, so it reaches stderr and the log whatever level the log keeps.
    fReported = true;
    const std::string text = MissingScreenText(QtScreenInfos(screens), fChooser.Wanted());
    if (AppLogExists())
      AppLog(nullptr, kErrApplication, text);
    else
      WriteStderrLine(AppExeBaseName(), text);  // no log to echo it (a window without start-up)
  }
  AppLog(nullptr, 0,
         "Screen: " + d.Reason + " -> " + target->name().toStdString() +
             (d.FullScreen ? " (full screen)" : ""));
  // A full-screen window keeps its screen: it leaves full screen to move.
  if (fWindow->isFullScreen())
    fWindow->setWindowState(fWindow->windowState() & ~Qt::WindowFullScreen);
  // Full screen also as plain geometry: without a window manager (a bare X session on a
  // till) the full-screen state alone changes nothing.
  SetBounds(PlaceOnScreen(Bounds(), ToRect(target->geometry()), d.FullScreen));
  fWindow->setScreen(target);
  ApplyStacking();
  if (d.FullScreen) {
    if (fWindow->isVisible())
      fWindow->showFullScreen();
    else
      fWindow->setWindowState(fWindow->windowState() | Qt::WindowFullScreen);
  }
}

void TScreenPlacement::OnScreenAdded(QScreen* screen) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  AppLog(nullptr, 0, "Screen connected: " + screen->name().toStdString());
  Apply(fChooser.ScreenAdded(QtScreenInfos(screens)), screens);
}

void TScreenPlacement::OnScreenRemoved(QScreen* screen) {
  // Qt may still list the screen while it announces its removal.
  QList<QScreen*> screens = QGuiApplication::screens();
  screens.removeAll(screen);
  AppLog(nullptr, 0, "Screen removed: " + screen->name().toStdString());
  Apply(fChooser.ScreenRemoved(QtScreenInfos(screens), screen->name().toStdString()), screens);
}
