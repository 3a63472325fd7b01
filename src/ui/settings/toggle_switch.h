#pragma once
// An on/off switch: a checkable button drawn as a sliding knob.
#include <QAbstractButton>

class TToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {64, 34}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
