#pragma once
// The half-transparent overlay a picker or chooser lays over its window while it is open.
#include <QWidget>

class TOverlay : public QWidget {
  Q_OBJECT

 public:
  // Covers `form` (the control's root window) and follows its size.
  explicit TOverlay(QWidget* form);

 signals:
  // A mouse press or Escape on the overlay.
  void Dismissed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
