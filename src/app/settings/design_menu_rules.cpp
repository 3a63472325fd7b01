#include "app/settings/design_menu_rules.h"

#include <array>

#include "app/settings/color_presets.h"
#include "infra/text/code_page.h"

namespace {

constexpr std::array<std::string_view, 5> kMenuActionNames = {
    "Ukončit režim návrhu", "-", "Maximalizovat", "Obnovit", "Ukončit aplikaci"};

}  // namespace

std::string_view MenuActionName(int action) {
  if (action < 1 || action > static_cast<int>(kMenuActionNames.size())) return {};
  return kMenuActionNames[static_cast<size_t>(action - 1)];
}

int MenuActionByName(std::string_view text) {
  for (int a = 1; a <= static_cast<int>(kMenuActionNames.size()); ++a)
    if (a != maSeparator && TextIEquals(MenuActionName(a), text)) return a;
  return 0;
}

std::vector<std::string> DesignMenuItems(TWindowShowState state) {
  std::vector<std::string> items;
  items.emplace_back(MenuActionName(maEndDesignMode));
  if (state == TWindowShowState::wssNormal) items.emplace_back(MenuActionName(maMaximize));
  if (state == TWindowShowState::wssMaximized) items.emplace_back(MenuActionName(maRestore));
  for (int p = 1; p <= kColorPresetCount; ++p) items.emplace_back(ColorPreset(p)->Name);
  for (int e = 1; e <= kColorElementCount; ++e) items.emplace_back(ColorElementName(e));
  items.emplace_back(MenuActionName(maCloseApp));
  return items;
}

std::string ColorPresetQuestion(int preset) {
  const TColorPreset* p = ColorPreset(preset);
  return "Změnit vzhled na " + std::string(p ? p->Name : std::string_view()) + "?";
}

void TTavDspAppUtils::MenuItemChosen(std::string_view text) const {
  if (int action = MenuActionByName(text)) {
    if (OnMenuAction) OnMenuAction(action);
    return;
  }
  if (int preset = ColorPresetByName(text)) {
    if (OnChangeStyle) OnChangeStyle(preset, 0);
    return;
  }
  if (int element = ColorElementByName(text)) {
    if (OnChangeStyle) OnChangeStyle(0, element);
  }
}

void ChangeStyle(int preset, int element, TQuestionService& question,
                 const std::function<void(int preset)>& applyPreset,
                 const std::function<void(int element)>& showElementDialog) {
  if (preset != 0) {
    if (!ColorPreset(preset)) return;
    question.AskYesNo(ColorPresetQuestion(preset), [preset, applyPreset](bool yes) {
      if (yes) applyPreset(preset);
    });
    return;
  }
  if (!ColorElementName(element).empty()) showElementDialog(element);
}
