#pragma once
// A small hue / saturation / value colour panel with an alpha slider: a saturation-value
// field, a hue bar beside it and the alpha below.
#include <QColor>
#include <QWidget>

class QSlider;

class THsvColorPanel : public QWidget {
  Q_OBJECT

 public:
  explicit THsvColorPanel(QWidget* parent = nullptr);
  QColor Color() const { return fColor; }
  void SetColor(const QColor& color);

 signals:
  void ColorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect SvRect() const;
  QRect HueRect() const;
  void PickAt(const QPoint& p, bool start);
  void Update(int hue, int sat, int val, int alpha);

  QColor fColor = Qt::white;
  int fHue = 0;  // kept apart: grey colours have no hue of their own
  enum { dragNone, dragSv, dragHue } fDrag = dragNone;
  QSlider* fAlpha = nullptr;
};
