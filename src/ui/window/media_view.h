#pragma once
// The media page's browser (wb1): a QWebEngineView laid over the items area. Loading runs in
// the web engine's own processes, so no call here blocks the UI thread; a page that fails to
// load is logged and leaves the window as it is.
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "app/media/media_page.h"

class QWebEngineView;
class QWidget;

// Call in main() before the QApplication is created: the web engine needs shared OpenGL
// contexts (software rendering on the offscreen platform), and as root Chromium's sandbox
// has to be switched off (logged; Chromium refuses to start otherwise).
void PrepareWebEngine();

class TMediaView : public QObject, public IMediaView {
  Q_OBJECT

 public:
  // The browser is created on first use as a hidden child of `itemsArea` and then always
  // covers it.
  explicit TMediaView(QWidget* itemsArea);
  ~TMediaView() override;

  void SetHtml(const std::string& html, const std::string& baseUrl) override;
  void NavigateFile(const std::string& path) override;
  void NavigateUrl(const std::string& url) override;
  bool IsVisible() const override;
  void SetVisible(bool visible) override;

  // The browser widget, nullptr until first used.
  QWebEngineView* View() const;
  // What was last asked to load.
  QUrl LastUrl() const { return fLastUrl; }

 signals:
  // Relayed from the browser (false for an unreachable address or a missing file).
  void LoadFinished(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWebEngineView& EnsureView();
  void Cover();

  QPointer<QWidget> fArea;
  QPointer<QWebEngineView> fView;
  QUrl fLastUrl;
};
