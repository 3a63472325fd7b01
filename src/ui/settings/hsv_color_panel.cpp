/*
 * Paints a saturation-value square, a hue bar to its right and an alpha slider across the bottom,
 * and turns presses and drags into a colour. Each change from the mouse or the slider goes through
 * Update: it rebuilds the colour from hue, saturation, value and alpha and emits ColorChanged.
 * SetColor takes a colour from outside and emits only when that colour differs. The hue is kept
 * apart in fHue, so dragging into grey and back keeps the tint.
 */
#include "ui/settings/hsv_color_panel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <algorithm>

namespace {
constexpr int kHueBarWidth = 24;
constexpr int kGap = 8;
constexpr int kAlphaHeight = 28;
}  // namespace

THsvColorPanel::THsvColorPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("colorPanel");
  setMinimumSize(160, 160);
  fAlpha = new QSlider(Qt::Horizontal, this);
  fAlpha->setObjectName("alphaSlider");
  fAlpha->setRange(0, 255);
  fAlpha->setValue(255);
  fAlpha->setToolTip(tr("Alfa"));
  fAlpha->setAccessibleName(tr("Alfa"));
  fAlpha->setAccessibleDescription(tr("Alfa"));
  connect(fAlpha, &QSlider::valueChanged, this, [this](int a) {
    // SetColor blocks this slider's signals, but a value equal to the current alpha is skipped
    // anyway so it does not emit twice.
    if (a == fColor.alpha()) return;
    Update(fHue, fColor.hsvSaturation(), fColor.value(), a);
  });
}

QRect THsvColorPanel::SvRect() const {
  // At 200×200 the square is 168×164 at the origin and the hue bar is 24 wide at x 176. The slider
  // sits at y 172 and is 28 high.
  return QRect(0, 0, width() - kHueBarWidth - kGap, height() - kAlphaHeight - kGap);
}

QRect THsvColorPanel::HueRect() const {
  QRect sv = SvRect();
  return QRect(sv.right() + 1 + kGap, 0, kHueBarWidth, sv.height());
}

void THsvColorPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fAlpha->setGeometry(0, height() - kAlphaHeight, width(), kAlphaHeight);
}

void THsvColorPanel::SetColor(const QColor& color) {
  QColor c = color.toRgb();
  // hsvHue() is -1 for greys. In that case fHue keeps the last hue, so the square keeps its tint.
  if (c.hsvHue() >= 0) fHue = c.hsvHue();
  bool changed = c != fColor;
  fColor = c;
  // Blocked so that moving the slider here does not pass through its handler into Update and emit
  // a second ColorChanged.
  fAlpha->blockSignals(true);
  fAlpha->setValue(c.alpha());
  fAlpha->blockSignals(false);
  update();
  if (changed) emit ColorChanged(fColor);
}

void THsvColorPanel::Update(int hue, int sat, int val, int alpha) {
  fHue = hue;
  QColor c = QColor::fromHsv(hue, sat, val, alpha).toRgb();
  fColor = c;
  update();
  emit ColorChanged(fColor);
}

void THsvColorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect sv = SvRect();
  // Three layers: the pure hue, then white fading out from left to right (saturation), then black
  // fading in from top to bottom (value).
  p.fillRect(sv, QColor::fromHsv(fHue, 255, 255));
  QLinearGradient white(sv.topLeft(), sv.topRight());
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(sv, white);
  QLinearGradient black(sv.topLeft(), sv.bottomLeft());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  p.fillRect(sv, black);
  QRect hue = HueRect();
  QLinearGradient hues(hue.topLeft(), hue.bottomLeft());
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
  p.fillRect(hue, hues);
  p.setPen(QColor(0, 0, 0, 0x44));
  p.drawRect(sv.adjusted(0, 0, -1, -1));
  p.drawRect(hue.adjusted(0, 0, -1, -1));
  // Markers.
  int x = sv.left() + fColor.hsvSaturation() * (sv.width() - 1) / 255;
  int y = sv.top() + (255 - fColor.value()) * (sv.height() - 1) / 255;
  p.setPen(QPen(fColor.value() > 128 ? Qt::black : Qt::white, 2));
  p.drawEllipse(QPoint(x, y), 6, 6);
  // Hue 0 is at the top row and 359 at the bottom row, the same mapping PickAt uses.
  int hy = hue.top() + fHue * (hue.height() - 1) / 359;
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(hue.left() - 2, hy - 3, hue.width() + 3, 6);
}

void THsvColorPanel::mousePressEvent(QMouseEvent* event) {
  PickAt(event->position().toPoint(), true);
}

void THsvColorPanel::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) PickAt(event->position().toPoint(), false);
}

void THsvColorPanel::PickAt(const QPoint& pt, bool start) {
  QRect sv = SvRect(), hue = HueRect();
  // The press decides what the whole drag changes. A drag that starts in the square and moves over
  // the hue bar still sets saturation and value. A press outside both sets dragNone, and the moves
  // that follow do nothing.
  if (start) fDrag = sv.contains(pt) ? dragSv : hue.contains(pt) ? dragHue : dragNone;
  if (fDrag == dragSv) {
    // Points outside the square clamp to 0..255; with width 168, x 167 gives 167*255/167 = 255.
    // max(1, …) keeps the divisor at least 1 on a tiny panel.
    int s = std::clamp((pt.x() - sv.left()) * 255 / std::max(1, sv.width() - 1), 0, 255);
    int v = std::clamp(255 - (pt.y() - sv.top()) * 255 / std::max(1, sv.height() - 1), 0, 255);
    Update(fHue, s, v, fColor.alpha());
  } else if (fDrag == dragHue) {
    int h = std::clamp((pt.y() - hue.top()) * 359 / std::max(1, hue.height() - 1), 0, 359);
    Update(h, fColor.hsvSaturation(), fColor.value(), fColor.alpha());
  }
}
