/*
 * Builds the design-mode menu on demand and routes what comes back from it. The picker reports an
 * entry id, which goes to the utils object; its two callbacks lead back into MenuAction for window
 * actions and into TavDspChangeStyle for presets and colour elements. The picker and the colour
 * chooser service are each created on first use and then kept, so later openings reuse them.
 */
#include "ui/settings/design_menu.h"

#include <QMessageBox>
#include <QTimer>

#include "app/settings/color_presets.h"
#include "infra/log/app_log.h"
#include "infra/text/translation.h"
#include "ui/qt_question.h"
#include "ui/settings/settings_host.h"
#include "ui/settings/settings_page.h"

TDesignMenu::TDesignMenu(TSettingsHost& host, TQtQuestion& question)
    : fHost(host), fQuestion(question) {
  // Both callbacks capture this. fUtils is a member, so it cannot call them after the menu is
  // gone.
  fUtils.OnMenuAction = [this](int action) { MenuAction(action); };
  fUtils.OnChangeStyle = [this](int preset, int element) { TavDspChangeStyle(preset, element); };
}

TDesignMenu::~TDesignMenu() = default;

TPickerRQStyled& TDesignMenu::Picker() {
  if (!fPicker) fPicker = std::make_unique<TPickerRQStyled>();
  return *fPicker;
}

void TDesignMenu::Open(QWidget* button) {
  TPickerRQStyled& p = Picker();
  // Name=value entries: the list shows the texts, the choice comes back as the entry's id.
  const std::vector<TDesignMenuEntry> entries = DesignMenuEntries(fHost.ShowState());
  // The entries are rebuilt from the current show state on every opening. An entry with Id "x" and
  // Text "T" becomes "x=T": the list shows "T" and reports "x".
  p.FItems.clear();
  for (const TDesignMenuEntry& e : entries) p.FItems.push_back(e.Id + "=" + e.Text);
  p.FOpts = kPickerNameValue;
  p.FSelectedIndex = -1;
  p.FItemHeight = 48;
  p.FMinPopupWidth = 250;
  // The choice is handled from the event queue, once the picker has closed.
  p.FOnSelect = [this, entries](TPickerRQStyled*, const std::string& id) {
    // With this as the context object, the queued call is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, [this, id, entries] {
      for (const TDesignMenuEntry& e : entries)
        if (e.Id == id) AppLogP(nullptr, 0, "Design menu: " + e.Source);
      fUtils.MenuEntryChosen(id);
    });
  };
  p.SelectItem(button);
}

bool TDesignMenu::IsOpen() const {
  return fPicker && fPicker->IsPopupOpen();
}

void TDesignMenu::CloseAll() {
  if (fPicker) fPicker->ClosePopup();
  // Rejecting closes the chooser as a cancel, so its onSelected callback is not called.
  if (rt_coldlg && rt_coldlg->Dialog() && rt_coldlg->Dialog()->isVisible())
    rt_coldlg->Dialog()->reject();
}

void TDesignMenu::MenuAction(int action) {
  switch (action) {
    case maEndDesignMode:  // mniDesignModeEndClick
      // Design mode is turned off first; then the host is asked to close the settings page.
      fHost.SetDesignMode(false);
      fHost.ShowSettingsPage(false);
      break;
    case maMaximize:
      fHost.SetMaximized(true);
      break;
    case maRestore:
      fHost.SetMaximized(false);
      break;
    case maCloseApp:
      fHost.AskToClose("the design menu");
      break;
    default:
      break;
  }
}

void TDesignMenu::TavDspChangeStyle(int preset, int element) {
  ChangeStyle(
      preset, element, fQuestion, [this](int p) { fHost.ApplyColorPreset(p); },
      [this](int e) { ShowElementColorDialog(e); });
}

void TDesignMenu::ShowElementColorDialog(int element) {
  // Elements without a name return here, before any service is created.
  if (ColorElementName(element).empty()) return;
  const std::string name = TavTr("TDesignMenu", std::string(ColorElementName(element)).c_str());
  if (!rt_coldlg) rt_coldlg = std::make_unique<TColorChooserService>();
  TDisplayColors colors = fHost.Settings().Colors;
  rt_coldlg->ShowColorDialog(
      fHost.DialogOwner(), fHost.ElementObject(element),
      [this, element](QObject*, uint32_t color) {
        // The colours are read again when OK is pressed rather than taken from the copy above.
        // Changes made while the dialog was open are kept, and only this element is replaced.
        TDisplayColors c = fHost.Settings().Colors;
        SetElementColor(c, element, color);
        fHost.SetColors(c);
      },
      GetElementColor(colors, element),
      QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}
