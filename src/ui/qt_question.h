#pragma once
// Asynchronous Yes/No questions as Qt message boxes. The box is opened, not executed: the
// answer arrives through the callback, and a box closed any other way (reject(), close(),
// Escape) answers No. A question nobody answers within the unattended time answers No too.
#include <QPointer>

#include "app/settings/settings_page_rules.h"

class QMessageBox;
class QWidget;

class TQtQuestion : public TQuestionService {
 public:
  explicit TQtQuestion(QWidget* parent) : fParent(parent) {}
  // Yes preselected (Enter answers Yes).
  void AskYesNo(const std::string& text, std::function<void(bool yes)> answered) override;
  // `yesPreselected` false: No is the default button, for questions whose Yes cannot be
  // taken back (ending the display).
  void Ask(const std::string& text, std::function<void(bool yes)> answered, bool yesPreselected);
  // The question still open, or nullptr.
  QMessageBox* OpenBox() const;
  // Closes an open question as No.
  void CloseOpen();

 private:
  QWidget* fParent;
  QPointer<QMessageBox> fBox;
};
