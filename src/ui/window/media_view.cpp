#include "ui/window/media_view.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QQuickWindow>
#include <QWebEngineView>
#include <QWidget>

#include "infra/log/app_log.h"

void PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Headless there is no OpenGL: software rendering spares the engine's failed GL set-up.
  // Without a graphics device (no DRI node: a virtual X server, a thin client) OpenGL would
  // be emulated on the processor, which costs several times the plain software path for
  // every frame of the slideshow's fade. QT_QUICK_BACKEND still decides when it is set.
  const bool noGpu = !QFileInfo::exists("/dev/dri");
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" ||
      (noGpu && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#ifndef _WIN32
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    AppLog(nullptr, 0, "Running as root: web engine sandbox switched off");
  }
#endif
}

TMediaView::TMediaView(QWidget* itemsArea) : fArea(itemsArea) {
  if (fArea) fArea->installEventFilter(this);
}

TMediaView::~TMediaView() {
  if (fArea) fArea->removeEventFilter(this);
}

QWebEngineView& TMediaView::EnsureView() {
  if (!fView) {
    fView = new QWebEngineView(fArea);
    fView->setObjectName("wb1");
    fView->setFocusPolicy(Qt::NoFocus);
    fView->hide();
    connect(fView, &QWebEngineView::loadFinished, this, [this](bool ok) {
      if (!ok) AppLog(nullptr, 0, "Media page not loaded: " + fLastUrl.toString().toStdString());
      emit LoadFinished(ok);
    });
    Cover();
  }
  return *fView;
}

void TMediaView::Cover() {
  if (fView && fArea) {
    fView->setGeometry(fArea->rect());
    fView->raise();
  }
}

void TMediaView::SetHtml(const std::string& html, const std::string& baseUrl) {
  fLastUrl = QUrl(QString::fromStdString(baseUrl));
  EnsureView().setHtml(QString::fromStdString(html), fLastUrl);
}

void TMediaView::NavigateFile(const std::string& path) {
  fLastUrl = QUrl::fromLocalFile(QString::fromStdString(path));
  EnsureView().load(fLastUrl);
}

void TMediaView::NavigateUrl(const std::string& url) {
  fLastUrl = QUrl(QString::fromStdString(url));
  EnsureView().load(fLastUrl);
}

QWebEngineView* TMediaView::View() const {
  return fView.data();
}

bool TMediaView::IsVisible() const {
  return fView && fView->isVisible();
}

void TMediaView::SetVisible(bool visible) {
  if (!visible) {
    if (fView) fView->hide();
    return;
  }
  Cover();
  EnsureView().show();
}

bool TMediaView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fArea && event->type() == QEvent::Resize) Cover();
  return QObject::eventFilter(watched, event);
}
