/*
 * Asks one Yes/No question at a time in a window-modal message box that is opened, not executed,
 * so the answer reaches the caller's callback from the box's finished signal. Ask first closes any
 * question still open as No. fBox, a guarded pointer, lets OpenBox and CloseOpen find the current
 * box until it deletes itself on close.
 */
#include "ui/qt_question.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "infra/log/app_log.h"
#include "ui/touch_box.h"
#include "ui/window/unattended_timeout.h"

void TQtQuestion::AskYesNo(const std::string& text, std::function<void(bool yes)> answered) {
  Ask(text, std::move(answered), true);
}

void TQtQuestion::Ask(const std::string& text, std::function<void(bool yes)> answered,
                      bool yesPreselected) {
  CloseOpen();  // one question at a time
  auto* box =
      new QMessageBox(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                      QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, fParent);
  box->setObjectName("questionBox");
  box->setAccessibleName(QGuiApplication::applicationDisplayName());
  box->setAccessibleDescription(QString::fromStdString(text));
  box->setDefaultButton(yesPreselected ? QMessageBox::Yes : QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  MakeTouchBox(box);
  // Shared by the timeout and the finished handler, both of which outlive this call. It changes
  // only the log line: both paths answer No.
  auto timedOut = std::make_shared<bool>(false);
  QObject::connect(box, &QDialog::finished, box, [box, text, answered, timedOut](int result) {
    bool yes = result == QMessageBox::Yes;
    AppLog(nullptr, 0,
           "Question \"" + text + "\": " + (yes ? "Yes" : "No") +
               (*timedOut ? " (no answer in time)" : ""));
    if (answered) answered(yes);
  });
  new TUnattendedTimeout(box, [box, timedOut] {
    *timedOut = true;
    box->reject();
  });
  fBox = box;
  box->open();
  CentreOver(box, fParent);
  // The keyboard goes to the question (Enter takes the preselected answer), also where no
  // window manager hands the focus to a new window.
  box->raise();
  box->activateWindow();
}

QMessageBox* TQtQuestion::OpenBox() const {
  return fBox && fBox->isVisible() ? fBox.data() : nullptr;
}

void TQtQuestion::CloseOpen() {
  if (QMessageBox* box = OpenBox()) box->reject();
}
