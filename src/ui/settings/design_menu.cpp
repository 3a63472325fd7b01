#include "ui/settings/design_menu.h"

#include <QMessageBox>
#include <QTimer>

#include "app/settings/color_presets.h"
#include "infra/log/app_log.h"
#include "ui/qt_question.h"
#include "ui/settings/settings_page.h"
#include "ui/window/tavro_dsp_frm.h"

TDesignMenu::TDesignMenu(TTavroDspFrm& window, TQtQuestion& question)
    : fWindow(window), fQuestion(question) {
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
  TWindowShowState state = fWindow.isMaximized() ? TWindowShowState::wssMaximized
                           : fWindow.windowState() == Qt::WindowNoState
                               ? TWindowShowState::wssNormal
                               : TWindowShowState::wssOther;
  p.FItems = DesignMenuItems(state);
  p.FOpts = 0;
  p.FSelectedIndex = -1;
  p.FItemHeight = 48;
  p.FMinPopupWidth = 250;
  // The choice is handled from the event queue, once the picker has closed.
  p.FOnSelect = [this](TPickerRQStyled*, const std::string& text) {
    QTimer::singleShot(0, this, [this, text] {
      AppLogP(nullptr, 0, "Design menu: " + text);
      fUtils.MenuItemChosen(text);
    });
  };
  p.SelectItem(button);
}

bool TDesignMenu::IsOpen() const {
  return fPicker && fPicker->IsPopupOpen();
}

void TDesignMenu::CloseAll() {
  if (fPicker) fPicker->ClosePopup();
  if (rt_coldlg && rt_coldlg->Dialog() && rt_coldlg->Dialog()->isVisible())
    rt_coldlg->Dialog()->reject();
}

void TDesignMenu::MenuAction(int action) {
  switch (action) {
    case maEndDesignMode:  // mniDesignModeEndClick
      fWindow.SetDesignMode(false);
      fWindow.ShowSettingsPage(false);
      break;
    case maMaximize:
      fWindow.showMaximized();
      break;
    case maRestore:
      fWindow.showNormal();
      break;
    case maCloseApp:
      fWindow.AskToClose("the design menu");
      break;
    default:
      break;
  }
}

void TDesignMenu::TavDspChangeStyle(int preset, int element) {
  ChangeStyle(
      preset, element, fQuestion, [this](int p) { fWindow.ApplyColorPreset(p); },
      [this](int e) { ShowElementColorDialog(e); });
}

void TDesignMenu::ShowElementColorDialog(int element) {
  std::string_view name = ColorElementName(element);
  if (name.empty()) return;
  if (!rt_coldlg) rt_coldlg = std::make_unique<TColorChooserService>();
  TDisplayColors colors = fWindow.Controller().Settings().Colors;
  rt_coldlg->ShowColorDialog(
      &fWindow, fWindow.ElementObject(element),
      [this, element](QObject*, uint32_t color) {
        TDisplayColors c = fWindow.Controller().Settings().Colors;
        SetElementColor(c, element, color);
        fWindow.SetColors(c);
      },
      GetElementColor(colors, element),
      QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}
