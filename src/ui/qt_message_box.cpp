#include "ui/qt_message_box.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "infra/app_log.h"
#include "infra/app_paths.h"
#include "infra/log_stderr.h"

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
  AppLog(nullptr, 0, "Message: " + text);
  WriteStderrLine(AppExeBaseName(), text);  // for the journal when nobody sees the screen
  if (gClosing) return;  // nobody is going to read it: the program is stopping
  auto* box = new QMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                              QString::fromStdString(text), QMessageBox::Ok, fParent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (HeadlessPlatform()) {
    box->open();  // nobody can click it: do not wait
    return;
  }
  box->exec();
}
