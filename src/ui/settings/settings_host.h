#pragma once
// What the settings page and the design menu may ask of the display: its settings and
// servers, its messages, and the few window operations they offer. The window implements it;
// the page and the menu never see the window itself.
#include <string>

#include "app/settings/design_menu_rules.h"
#include "app/settings/display_settings.h"

class QWidget;
class TDisplayServers;
class TMessageBoxService;

class TSettingsHost {
 public:
  virtual ~TSettingsHost() = default;

  virtual TDisplaySettings& Settings() = 0;
  // Null before the servers exist.
  virtual TDisplayServers* Servers() = 0;
  virtual TMessageBoxService& Messages() = 0;
  // The widget the questions and the colour chooser are shown over.
  virtual QWidget* DialogOwner() = 0;

  virtual void OpenSettingsPage() = 0;
  virtual void CloseSettingsPage() = 0;
  virtual void ShowSettingsPage(bool open) = 0;
  virtual bool SettingsPageActive() const = 0;
  // Writes the settings file; false (logged) when it could not be written.
  virtual bool SaveSettings() = 0;
  // Item lines of the main page, emptied and laid out again when the count changes.
  virtual void SetItemLineCount(int lines) = 0;

  virtual bool DesignMode() const = 0;
  virtual void SetDesignMode(bool on) = 0;
  virtual bool AlwaysOnTop() const = 0;
  virtual void SetAlwaysOnTop(bool on) = 0;
  virtual TWindowShowState ShowState() const = 0;
  virtual void SetMaximized(bool maximized) = 0;
  // Asks first (a tap must not end the display); `who` goes to the log.
  virtual void AskToClose(const std::string& who) = 0;

  virtual void ApplyColorPreset(int n) = 0;
  virtual void SetColors(const TDisplayColors& colors) = 0;
  // The widget of colour element 1..6 (the colour chooser places itself by it), or nullptr.
  virtual QWidget* ElementObject(int element) const = 0;
};
