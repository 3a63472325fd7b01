#pragma once
// Kiosk detail: the mouse cursor disappears after a few seconds without mouse movement over
// the display and comes back on the next movement, press or touch.
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

inline constexpr int kCursorHideDelayMs = 3000;

class TCursorHider : public QObject {
  Q_OBJECT

 public:
  // Watches the application's input to `window` (and its children).
  explicit TCursorHider(QWidget* window, int delayMs = kCursorHideDelayMs);
  ~TCursorHider() override;

  bool CursorHidden() const { return fHidden; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Hide();
  void Show();

  QPointer<QWidget> fWindow;
  QTimer* fTimer;
  bool fHidden = false;
};
