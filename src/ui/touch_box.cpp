#include "ui/touch_box.h"

#include <QMessageBox>
#include <QWidget>

void MakeTouchBox(QMessageBox* box) {
  // The border keeps the box apart from a light display behind it when no window manager
  // draws a frame (a kiosk session).
  box->setStyleSheet(QStringLiteral("QMessageBox { border: 2px solid #707070; }"
                                    "QLabel { font-size: %1px; }"
                                    "QPushButton { font-size: %1px; min-height: %2px;"
                                    " min-width: %3px; padding: 0 12px; }")
                         .arg(kTouchTextPx)
                         .arg(kTouchButtonHeight)
                         .arg(kTouchButtonWidth));
}

void CentreOver(QWidget* box, QWidget* over) {
  if (!box || !over) return;
  QWidget* window = over->window();
  if (!window || !window->isVisible()) return;
  const QRect area = window->frameGeometry();
  box->adjustSize();
  const QSize size = box->frameGeometry().size();
  box->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}
