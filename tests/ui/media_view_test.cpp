/*
 * Drives the browser-backed media view against a real web engine on the offscreen platform. No
 * browser exists until one is first needed. The tests load the built-in title page, a missing file
 * and inline HTML, and read the page back through JavaScript. They also check that the view keeps
 * filling the items area and that TMediaPage's timer ticks show or hide it.
 */
#include "ui/window/media_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "app/media/title_page.h"

namespace {

// The web engine must be prepared before any QApplication exists, whichever test file
// creates it: static initialisation runs before main().
const bool kWebEnginePrepared = [] {
  // A platform already set in the environment is kept; only an empty one is replaced by offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  PrepareWebEngine();
  return true;
}();

// Runs the event loop until the JavaScript result arrives (bounded).
QVariant RunJs(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  // The callback fills result and done. The loop processes events in slices of up to 50 ms and
  // gives up after 30 s, returning an empty QVariant in that case.
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return result;
}

class MediaViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWebEnginePrepared);
    area.resize(480, 320);
    area.show();
  }
  QWidget area;
};

}  // namespace

TEST_F(MediaViewTest, BuiltInTitlePageReallyLoads) {
  TMediaView mv(&area);
  EXPECT_EQ(mv.View(), nullptr);  // nothing started before it is needed
  EXPECT_FALSE(mv.IsVisible());
  TTitlePageBuilder page;
  page.BuildTitlePage(0xFFF0F0F0, 0xFF202020);
  QSignalSpy loaded(&mv, &TMediaView::LoadFinished);
  mv.SetHtml(page.Html(), "about:blank");
  mv.SetVisible(true);
  // The load may finish before wait is called, so a signal that was already caught counts.
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  EXPECT_TRUE(mv.IsVisible());
  EXPECT_EQ(mv.View()->geometry(), area.rect());
  EXPECT_EQ(mv.View()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(RunJs(mv.View(),
                  "document.title + '|' + document.getElementById('caption')"
                  ".textContent + '|' + document.images[0].naturalWidth")
                .toString(),
            "Tavro Display|1/4|1280");
  // The page colour 0xFFF0F0F0 shows up as the body background, 240 in each channel.
  EXPECT_EQ(RunJs(mv.View(), "getComputedStyle(document.body).backgroundColor").toString(),
            "rgb(240, 240, 240)");

  // The browser keeps covering the items area when it changes size.
  area.resize(640, 200);
  QCoreApplication::processEvents();
  // After one pass of events the view has followed the area to its new 640x200.
  EXPECT_EQ(mv.View()->geometry(), area.rect());
  mv.SetVisible(false);
  EXPECT_FALSE(mv.IsVisible());
}

TEST_F(MediaViewTest, MissingFileFailsAndTheViewStaysUsable) {
  TMediaView mv(&area);
  QSignalSpy loaded(&mv, &TMediaView::LoadFinished);
  mv.NavigateFile("/nonexistent/tavro/media/index.html");
  mv.SetVisible(true);
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
  // The load reports failure, yet the view keeps the file URL it tried.
  EXPECT_FALSE(loaded.at(0).at(0).toBool());
  EXPECT_EQ(mv.LastUrl().toString(), "file:///nonexistent/tavro/media/index.html");
  // A later page loads as usual.
  loaded.clear();
  mv.SetHtml("<html><head><title>ok</title></head></html>", "about:blank");
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  EXPECT_EQ(RunJs(mv.View(), "document.title").toString(), "ok");
}

TEST_F(MediaViewTest, MediaPageDrivesTheBrowser) {
  TMediaView mv(&area);
  TMediaPage media(mv);
  TDisplaySettings s;
  QSignalSpy loaded(&mv, &TMediaView::LoadFinished);
  // With no item text the tick shows the browser; once item text arrives, the next tick hides it.
  media.TimerTick(s, false, false, "");
  EXPECT_EQ(media.RT_LastMediaShowTrigger, tsTrue);
  EXPECT_TRUE(mv.IsVisible());
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  media.TimerTick(s, false, false, "1x Rohlík");
  EXPECT_FALSE(mv.IsVisible());
  EXPECT_EQ(media.RT_LastMediaShowTrigger, tsFalse);
}
