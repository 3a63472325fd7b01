// The window's settings-page, design-mode and window-handling operations, kept apart from
// the window's construction and text display.
#include <QGestureEvent>
#include <QLabel>
#include <QTapAndHoldGesture>

#include "app/settings/color_presets.h"
#include "app/settings/settings_page_rules.h"
#include "ui/settings/design_menu.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/toggle_switch.h"
#include "ui/window/tavro_dsp_frm.h"
#include "ui/window/unattended_timeout.h"

void TTavroDspFrm::CreateDesignMenu() {
  tavdsputils = std::make_unique<TDesignMenu>(*this, fSettingsPage->Question());
  fSettingsPage->SetUnattendedTimeout(fOptions.SettingsPageUnattendedMs > 0
                                          ? fOptions.SettingsPageUnattendedMs
                                          : TUnattendedTimeout::UnattendedMs());
  fSettingsPage->SetCloseTransient([this] {
    if (tavdsputils) tavdsputils->CloseAll();
  });
}

void TTavroDspFrm::ShowSettingsPage(bool open) {
  fSettingsPage->ShowSettingsPage(open);
}

void TTavroDspFrm::SetDesignMode(bool on) {
  fDesignMode = on;
  // swtchDesignModeSwitch: the splitter and the resize grip exist only in design mode.
  spl1->setVisible(on);
  rctnglMoveRB->setVisible(on);
  if (on) rctnglMoveRB->raise();
  if (fSettingsPage->swtchDesignMode->isChecked() != on) {
    QSignalBlocker block(fSettingsPage->swtchDesignMode);
    fSettingsPage->swtchDesignMode->setChecked(on);
  }
}

void TTavroDspFrm::SetAlwaysOnTop(bool on) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  bool shown = isVisible();
  // Changing a window flag hides the window; it comes back at once.
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  fController->Settings().AlwaysOnTop = on;
  if (shown) show();
}

bool TTavroDspFrm::AlwaysOnTop() const {
  return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

TWindowShowState TTavroDspFrm::ShowState() const {
  if (isMaximized()) return TWindowShowState::wssMaximized;
  return windowState() == Qt::WindowNoState ? TWindowShowState::wssNormal
                                            : TWindowShowState::wssOther;
}

void TTavroDspFrm::SetMaximized(bool maximized) {
  if (maximized)
    showMaximized();
  else
    showNormal();
}

void TTavroDspFrm::SetItemLineCount(int lines) {
  if (lines == fController->int_linescnt_multi) return;
  fController->ShowItemsText("");
  fController->SetItemsGeometry(0, lines);
}

TDisplayServers* TTavroDspFrm::Servers() {
  return fController->Servers();
}

QWidget* TTavroDspFrm::ElementObject(int element) const {
  // Glow colours belong to the text they surround.
  switch (element) {
    case ceDisplayFill:
      return rctnglmain;
    case ceDisplayText:
    case ceDisplayGlow:
      return txtDisplay;
    case ceItemsFill:
      return rctnglmulti;
    case ceItemsText:
    case ceItemsGlow:
      return txtItems;
    default:
      return nullptr;
  }
}

bool TTavroDspFrm::FormGesture(QGestureEvent* event) {
  // A long tap is taken and does nothing (it would otherwise reach the areas as a press).
  if (QGesture* g = event->gesture(Qt::TapAndHoldGesture)) {
    event->accept(g);
    return true;
  }
  return false;
}
