/*
 * A child widget that covers its parent, dims it with translucent black, and follows the parent's
 * resizes through an event filter. A mouse press or Escape emits Dismissed; other keys go to
 * QWidget.
 */
#include "ui/window/overlay.h"

#include <QKeyEvent>
#include <QPainter>

TOverlay::TOverlay(QWidget* form) : QWidget(form) {
  setObjectName("overlay");
  // Strong focus lets the overlay receive the Escape key.
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(form->rect());
  form->installEventFilter(this);
  show();
  raise();
}

bool TOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void TOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 128));  // black at opacity 0.5
}

void TOverlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit Dismissed();
}

void TOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit Dismissed();
    return;
  }
  QWidget::keyPressEvent(event);
}
