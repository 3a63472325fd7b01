#pragma once
// Asynchronous Yes/No questions as Qt message boxes (Yes preselected). The box is opened,
// not executed: the answer arrives through the callback, and a box closed any other way
// (reject(), close(), Escape) answers No.
#include <QPointer>

#include "app/settings_page_rules.h"

class QMessageBox;
class QWidget;

class TQtQuestion : public TQuestionService {
 public:
  explicit TQtQuestion(QWidget* parent) : fParent(parent) {}
  void AskYesNo(const std::string& text, std::function<void(bool yes)> answered) override;
  // The question still open, or nullptr.
  QMessageBox* OpenBox() const;
  // Closes an open question as No.
  void CloseOpen();

 private:
  QWidget* fParent;
  QPointer<QMessageBox> fBox;
};
