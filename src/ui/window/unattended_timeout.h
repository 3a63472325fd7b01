#pragma once
// Ends a question, box, picker or chooser that nobody answers: after the unattended time
// without input on it, `onTimeout` runs once (the caller gives its safe answer and logs).
// Input anywhere inside the watched widget starts the time again.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

class TUnattendedTimeout : public QObject {
  Q_OBJECT

 public:
  // Starts at once; `watched` also owns this object, so it ends with the widget.
  TUnattendedTimeout(QWidget* watched, std::function<void()> onTimeout);
  ~TUnattendedTimeout() override;

  // Restarts the time (a reused popup opened again).
  void Restart();
  void Stop();
  bool Active() const;

  // How long the display waits for input on a page, question or box: 120 s, or
  // TAVRO_UNATTENDED_SECONDS (1..3600) from the environment for a shop that wants another
  // time; tests set it directly (0 = back to the default).
  static int UnattendedMs();
  static void SetUnattendedMs(int ms);
  // Events that count as someone using the display (touch, mouse, keys).
  static bool IsInput(QEvent::Type type);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> fWatched;
  QTimer* fTimer;
  std::function<void()> fOnTimeout;
};
