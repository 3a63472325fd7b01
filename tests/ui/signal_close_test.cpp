/*
 * Checks that a TSignalClose bound to a window turns SIGTERM, SIGINT and SIGHUP into exactly one
 * close of that window, passed through the Qt event loop. It also reports the signal number
 * through its SignalReceived signal, while SIGUSR1 has no effect. Only one instance at a time
 * installs handlers, and destroying it restores the earlier SIGTERM disposition. The tests send
 * real signals to their own process with kill and then spin the event loop with QTest waits, since
 * the close arrives afterwards rather than inside kill.
 */
#include "ui/window/signal_close.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <csignal>

namespace {

// The closeEvents counter shows how many times a close reached this window, so a doubled close
// would be caught.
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

TEST(SignalClose, TermIntAndHupCloseTheWindowThroughTheEventLoop) {
  // Each pass builds a new window and handler, and the handler is destroyed at the end of the
  // pass, so the next pass can install its own.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TCountingWindow w;
    w.show();
    TSignalClose sc(&w);
    ASSERT_TRUE(sc.Installed());
    QSignalSpy received(&sc, &TSignalClose::SignalReceived);
    ASSERT_EQ(::kill(::getpid(), sig), 0);  // the process survives: the handler only notes it
    // qWaitFor keeps processing events, which is what lets the deferred close run; the streamed
    // sig names the signal that failed.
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
    // This instance is made while sc still holds the handlers, so it must refuse to install.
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

TEST(SignalClose, Usr1IsNotedAndIgnored) {
  TCountingWindow w;
  w.show();
  TSignalClose sc(&w);
  ASSERT_TRUE(sc.Installed());
  QSignalSpy received(&sc, &TSignalClose::SignalReceived);
  ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);  // the process survives it
  // Gives the event loop 300 ms to act on SIGUSR1 before the test checks that nothing happened.
  QTest::qWait(300);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.closeEvents, 0);
  EXPECT_EQ(received.count(), 0);
  // A closing signal after it still closes.
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.closeEvents == 1; }));
}

TEST(SignalClose, SignalsAreLoggedByName) {
  const struct {
    int number;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"},
               {SIGINT, "SIGINT"},
               {SIGHUP, "SIGHUP"},
               {SIGUSR1, "SIGUSR1"},
               {SIGUSR2, "signal 12"}};
  for (const auto& c : cases) EXPECT_EQ(TSignalClose::SignalName(c.number), c.name);
}
