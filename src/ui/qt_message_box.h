#pragma once
// Error messages as Qt message boxes. Every text is also logged (level 3). On a headless
// platform (offscreen, minimal) the box is shown without blocking, so that a program run by
// tests never waits for a click that cannot come.
#include "app/message_box.h"

class QWidget;

class TQtMessageBox : public TMessageBoxService {
 public:
  explicit TQtMessageBox(QWidget* parent) : fParent(parent) {}
  void ShowErrorMessage(const std::string& text) override;
  void ShowErrorMessageLogged(const std::string& text, const std::string& logText) override;
  // True on platforms without a screen.
  static bool HeadlessPlatform();
  // While the program is being stopped, boxes are logged (and printed) but never wait.
  static void SetClosing(bool closing);

 private:
  QWidget* fParent;
};
