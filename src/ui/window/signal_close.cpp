#include "ui/window/signal_close.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "infra/log/app_log.h"
#include "ui/qt_message_box.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {
// [0] written by the handler, [1] read on the UI thread. Plain ints: the handler may only
// touch these.
int gSignalFds[2] = {-1, -1};

// The signals the display answers; SIGUSR1 is only noted (once it ended the program).
constexpr int kHandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1};
}  // namespace

std::string TSignalClose::SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGUSR1:
      return "SIGUSR1";
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

void TSignalClose::Handler(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char b = static_cast<unsigned char>(signalNumber);
  // Non-blocking: a flood of signals must never block inside the handler.
  [[maybe_unused]] ssize_t n = ::write(gSignalFds[0], &b, 1);
  errno = savedErrno;
}

TSignalClose::TSignalClose(QWidget* window, QObject* parent) : QObject(parent), fWindow(window) {
  if (gSignalFds[0] != -1) {
    AppLog(nullptr, 0, "TSignalClose: already installed");
    return;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0) {
    AppLog(nullptr, 0, std::string("TSignalClose: socketpair: ") + std::strerror(errno));
    gSignalFds[0] = gSignalFds[1] = -1;
    return;
  }
  fOwnsFds = true;
  fNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, &TSignalClose::OnReadable);

  struct sigaction sa {};
  sa.sa_handler = &TSignalClose::Handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  fInstalled = true;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i)
    fInstalled = fInstalled && ::sigaction(kHandledSignals[i], &sa, &fOld[i]) == 0;
  if (!fInstalled)
    AppLog(nullptr, 0, std::string("TSignalClose: sigaction: ") + std::strerror(errno));
}

TSignalClose::~TSignalClose() {
  if (fInstalled)
    for (size_t i = 0; i < std::size(kHandledSignals); ++i)
      ::sigaction(kHandledSignals[i], &fOld[i], nullptr);
  delete fNotifier;
  fNotifier = nullptr;
  if (fClosing) TQtMessageBox::SetClosing(false);  // the close it started is over
  if (fOwnsFds) {
    ::close(gSignalFds[0]);
    ::close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
  }
}

void TSignalClose::OnReadable() {
  unsigned char buf[64];
  ssize_t n;
  int last = 0;
  while ((n = ::read(gSignalFds[1], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == SIGUSR1) {
        AppLog(nullptr, 0, "Signal SIGUSR1 received, ignored");
        continue;
      }
      last = buf[i];
    }
  }
  if (last == 0 || fClosing) return;
  fClosing = true;
  const std::string name = SignalName(last);
  AppLog(nullptr, 0, "Signal " + name + " received, closing");
  emit SignalReceived(last);
  CloseOpenDialogs();
  // The window closes once the dialogs' own event loops have returned; closing it from
  // inside one of them would leave that loop running.
  QTimer::singleShot(0, this, [this, name] {
    CloseOpenDialogs();  // one opened meanwhile by code that ran after a dialog returned
    if (auto* display = qobject_cast<TTavroDspFrm*>(fWindow.data()))
      display->CloseFor("signal " + name);
    else if (fWindow)
      fWindow->close();
    else
      QCoreApplication::quit();
  });
}

void TSignalClose::CloseOpenDialogs() {
  // A stop request must not wait for a click: message boxes and questions are answered
  // with their cancel/No button, menus and pickers close without a choice.
  TQtMessageBox::SetClosing(true);
  for (int i = 0; i < 50; ++i) {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w) break;
    if (auto* dialog = qobject_cast<QDialog*>(w))
      dialog->reject();
    else
      w->close();
    if (w->isVisible()) w->hide();
  }
}
