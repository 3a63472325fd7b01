#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the main window, so that the
// settings and the window placement are saved and the shutdown routine runs; the close is
// logged with the signal's name. SIGUSR1 is logged and otherwise ignored. The signal handler only
// writes a byte into a socket pair (async-signal-safe); the UI thread reads it through a
// QSocketNotifier and closes the window there.
#include <QObject>
#include <QPointer>
#include <csignal>
#include <string>

class QSocketNotifier;
class QWidget;

class TSignalClose : public QObject {
  Q_OBJECT

 public:
  // One instance per process. Create it on the UI thread after the window; the previous
  // handlers come back when it is destroyed.
  explicit TSignalClose(QWidget* window, QObject* parent = nullptr);
  ~TSignalClose() override;

  // False when the socket pair or the handlers could not be set up (logged).
  bool Installed() const { return fInstalled; }
  // "SIGTERM", "SIGHUP" ...
  static std::string SignalName(int signalNumber);

 signals:
  // The signal number that arrived, before the window is closed.
  void SignalReceived(int signalNumber);

 private:
  static void Handler(int signalNumber);
  void OnReadable();
  void CloseOpenDialogs();

  QPointer<QWidget> fWindow;
  QSocketNotifier* fNotifier = nullptr;
  bool fInstalled = false;
  bool fOwnsFds = false;
  bool fClosing = false;  // a second signal while closing changes nothing
  struct sigaction fOld[4]{};
};
