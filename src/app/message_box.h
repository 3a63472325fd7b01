#pragma once
// Error message display: one text with an OK button. The window shows a modal box; tests
// record the texts.
#include <string>
#include <vector>

class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  virtual void ShowErrorMessage(const std::string& text) = 0;
  // Shows `text` but logs `logText`: for texts that repeat what someone typed (a mistyped
  // access code may be a real one), which must not reach the log or the journal.
  virtual void ShowErrorMessageLogged(const std::string& text, const std::string& logText) {
    (void)logText;
    ShowErrorMessage(text);
  }
};

// Keeps the texts instead of showing them (tests, headless tools).
class TRecordingMessageBox : public TMessageBoxService {
 public:
  void ShowErrorMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};
