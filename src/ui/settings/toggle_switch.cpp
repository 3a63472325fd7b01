/*
 * Paints a checkable button as a rounded track with a white knob that sits right when checked and
 * left when not; the widget keeps the fixed 64×34 size of its hint.
 */
#include "ui/settings/toggle_switch.h"

#include <QPainter>

TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void TToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF track = QRectF(rect()).adjusted(2, 5, -2, -5);
  QColor on = palette().color(QPalette::Highlight);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? on : QColor(0xB8, 0xB8, 0xB8));
  if (!isEnabled()) p.setOpacity(0.5);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  if (hasFocus()) {  // where the keyboard is
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), track.height() / 2 + 2,
                      track.height() / 2 + 2);
    p.setPen(Qt::NoPen);
  }
  qreal d = height() - 6;
  // The knob is inset 3 px on every side: at 64×34 its diameter is 28, so x is 33 when checked and
  // 3 when not.
  qreal x = isChecked() ? width() - d - 3 : 3;
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.drawEllipse(QRectF(x, 3, d, d));
}
