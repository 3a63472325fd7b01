#include "ui/qt_message_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "infra/files/app_paths.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "ui/touch_box.h"
#include "ui/window/unattended_timeout.h"

namespace {
bool gClosing = false;  // UI thread only
}  // namespace

void TQtMessageBox::SetClosing(bool closing) {
  gClosing = closing;
}

bool TQtMessageBox::HeadlessPlatform() {
  QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

void TQtMessageBox::ShowErrorMessage(const std::string& text) {
  ShowErrorMessageLogged(text, text);
}

void TQtMessageBox::ShowErrorMessageLogged(const std::string& text, const std::string& logText) {
  AppLog(nullptr, 0, "Message: " + logText);
  WriteStderrLine(AppExeBaseName(), logText);  // for the journal when nobody sees the screen
  if (gClosing) return;  // nobody is going to read it: the program is stopping
  auto* box = new QMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                              QString::fromStdString(text), QMessageBox::Ok, fParent);
  box->setObjectName("messageBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setEscapeButton(QMessageBox::Ok);
  MakeTouchBox(box);
  // Nobody read it in time: it goes, so that it does not stay over the customer's screen.
  new TUnattendedTimeout(box, [box] {
    AppLog(nullptr, 0, "Message box closed unanswered after the unattended time");
    box->reject();
  });
  // The box belongs to the window and must be seen above it, also when the window stays on
  // top or a session has no window manager to stack dialogs over their owner.
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QWidget* over = fParent;
  QTimer::singleShot(0, box, [box, over] {
    CentreOver(box, over);
    box->raise();
    box->activateWindow();
  });
  if (HeadlessPlatform()) {
    box->open();  // nobody can click it: do not wait
    return;
  }
  box->exec();
}
