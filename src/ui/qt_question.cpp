#include "ui/qt_question.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "infra/app_log.h"

void TQtQuestion::AskYesNo(const std::string& text, std::function<void(bool yes)> answered) {
  CloseOpen();  // one question at a time
  auto* box =
      new QMessageBox(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                      QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, fParent);
  box->setObjectName("questionBox");
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QObject::connect(box, &QDialog::finished, box, [box, text, answered](int result) {
    bool yes = result == QMessageBox::Yes;
    AppLogP(nullptr, 0, "Question \"" + text + "\": " + (yes ? "Yes" : "No"));
    if (answered) answered(yes);
  });
  fBox = box;
  box->open();
}

QMessageBox* TQtQuestion::OpenBox() const {
  return fBox && fBox->isVisible() ? fBox.data() : nullptr;
}

void TQtQuestion::CloseOpen() {
  if (QMessageBox* box = OpenBox()) box->reject();
}
