#include "ui/window/cursor_hider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace {

bool BlankOverride() {
  const QCursor* c = QApplication::overrideCursor();
  return c && c->shape() == Qt::BlankCursor;
}

void MoveMouse(QWidget* target) {
  QPointF p(5, 5);
  QMouseEvent move(QEvent::MouseMove, p, target->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(target, &move);
}

TEST(CursorHider, HidesAfterTheDelayAndComesBackOnMovement) {
  QWidget window;
  auto* child = new QWidget(&window);
  QWidget other;
  window.show();
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  {
    TCursorHider hider(&window, 100);
    EXPECT_FALSE(hider.CursorHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hider.CursorHidden(); }, 2000));
    EXPECT_TRUE(BlankOverride());

    // Movement over another window does not bring it back.
    MoveMouse(&other);
    EXPECT_TRUE(hider.CursorHidden());

    // Movement over the display (a child widget) shows it, and the delay starts again.
    MoveMouse(child);
    EXPECT_FALSE(hider.CursorHidden());
    EXPECT_FALSE(BlankOverride());
    QTest::qWait(50);
    MoveMouse(&window);
    QTest::qWait(70);
    EXPECT_FALSE(hider.CursorHidden());  // 120 ms since start, 70 ms since the last move
    EXPECT_TRUE(QTest::qWaitFor([&] { return hider.CursorHidden(); }, 2000));

    // A tap counts too: the window takes no touch events, so Qt delivers a touch as a
    // mouse press.
    QPointF p(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, p, window.mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_FALSE(hider.CursorHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hider.CursorHidden(); }, 2000));
  }
  // Gone with the hider: the cursor is back.
  EXPECT_FALSE(BlankOverride());
}

}  // namespace
