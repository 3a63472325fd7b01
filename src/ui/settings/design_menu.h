#pragma once
// The design-mode pop-up menu below the settings button and what its items do: the window
// actions, the colour presets (after a question) and the colour elements (through the
// colour chooser). Owns the picker and the colour chooser service.
#include <QObject>
#include <memory>

#include "app/settings/design_menu_rules.h"
#include "ui/settings/color_chooser.h"
#include "ui/settings/picker_rq_styled.h"

class TSettingsHost;
class TQtQuestion;

class TDesignMenu : public QObject {
  Q_OBJECT

 public:
  TDesignMenu(TSettingsHost& host, TQtQuestion& question);
  ~TDesignMenu() override;

  // Fills the picker and opens it below `button`.
  void Open(QWidget* button);
  bool IsOpen() const;
  // Closes the picker and the colour chooser without a choice.
  void CloseAll();

  void MenuAction(int action);
  void TavDspChangeStyle(int preset, int element);
  // Opens the colour chooser for element 1..6 (other numbers: nothing).
  void ShowElementColorDialog(int element);

  TPickerRQStyled& Picker();
  TColorChooserService* ColorService() const { return rt_coldlg.get(); }
  TTavDspAppUtils& Utils() { return fUtils; }

 private:
  TSettingsHost& fHost;
  TQtQuestion& fQuestion;
  TTavDspAppUtils fUtils;
  std::unique_ptr<TPickerRQStyled> fPicker;
  std::unique_ptr<TColorChooserService> rt_coldlg;
};
