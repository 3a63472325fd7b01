#include "ui/signal_close.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <csignal>

namespace {

class TCountingWindow : public QWidget {
 public:
  int closeEvents = 0;

 protected:
  void closeEvent(QCloseEvent* e) override {
    ++closeEvents;
    QWidget::closeEvent(e);
  }
};

}  // namespace

TEST(SignalClose, TermAndIntCloseTheWindowThroughTheEventLoop) {
  for (int sig : {SIGTERM, SIGINT}) {
    TCountingWindow w;
    w.show();
    TSignalClose sc(&w);
    ASSERT_TRUE(sc.Installed());
    QSignalSpy received(&sc, &TSignalClose::SignalReceived);
    ASSERT_EQ(::kill(::getpid(), sig), 0);  // the process survives: the handler only notes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); })) << sig;
    EXPECT_EQ(w.closeEvents, 1);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toInt(), sig);
  }
}

TEST(SignalClose, PreviousHandlersComeBackAndOnlyOneInstanceIsActive) {
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  QWidget w;
  {
    TSignalClose sc(&w);
    ASSERT_TRUE(sc.Installed());
    TSignalClose second(&w);
    EXPECT_FALSE(second.Installed());
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // Still works after the second instance went away first.
  TCountingWindow v;
  v.show();
  TSignalClose sc(&v);
  ASSERT_TRUE(sc.Installed());
  ::kill(::getpid(), SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.closeEvents == 1; }));
}
