/*
 * Implements the design-mode menu's logic apart from its widgets. It builds the entry list with
 * ids, resolves a chosen text or id to an action, preset or colour element, and runs the preset
 * confirmation. DesignMenuEntries pairs each item's translated text with a letter-and-digit id,
 * which MenuEntryChosen decodes back; MenuItemChosen instead matches text against the stored
 * names. Both dispatch through the optional OnMenuAction and OnChangeStyle callbacks. ChangeStyle
 * then either asks a yes/no question before applying a preset or opens an element's colour dialog.
 */
#include "app/settings/design_menu_rules.h"

#include <array>

#include "app/settings/color_presets.h"
#include "infra/text/code_page.h"
#include "infra/text/translation.h"

namespace {

// Indexed by action number minus one, matching TMenuActionNo. The "-" at index 1 is the separator,
// which the entry list never includes and name lookup skips.
constexpr std::array<std::string_view, 5> kMenuActionNames = {
    TAV_TRANSLATE_NOOP("TDesignMenu", "Ukončit režim návrhu"), "-",
    TAV_TRANSLATE_NOOP("TDesignMenu", "Maximalizovat"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Obnovit"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Ukončit aplikaci")};

// The copy gives TavTr a terminated C string, which a string_view does not guarantee.
std::string Shown(std::string_view source) {
  return TavTr("TDesignMenu", std::string(source).c_str());
}

}  // namespace

std::string_view MenuActionName(int action) {
  if (action < 1 || action > static_cast<int>(kMenuActionNames.size())) return {};
  return kMenuActionNames[static_cast<size_t>(action - 1)];
}

int MenuActionByName(std::string_view text) {
  // Skipping the separator keeps a "-" text from ever resolving to action 2.
  for (int a = 1; a <= static_cast<int>(kMenuActionNames.size()); ++a)
    if (a != maSeparator && TextIEquals(MenuActionName(a), text)) return a;
  return 0;
}

// wssNormal gives 14 entries: end, maximise, five presets, six elements, close. wssOther drops
// both maximise and restore, giving 13. The ids are "a1", then "a3" or "a4", "p1".."p5",
// "e1".."e6" and "a5".
std::vector<TDesignMenuEntry> DesignMenuEntries(TWindowShowState state) {
  std::vector<TDesignMenuEntry> items;
  auto action = [&](int a) {
    items.push_back(
        {"a" + std::to_string(a), Shown(MenuActionName(a)), std::string(MenuActionName(a))});
  };
  action(maEndDesignMode);
  if (state == TWindowShowState::wssNormal) action(maMaximize);
  if (state == TWindowShowState::wssMaximized) action(maRestore);
  // ColorPreset(p) is non-null for every p in 1..kColorPresetCount, so it is dereferenced without
  // a check.
  for (int p = 1; p <= kColorPresetCount; ++p)
    items.push_back(
        {"p" + std::to_string(p), Shown(ColorPreset(p)->Name), std::string(ColorPreset(p)->Name)});
  for (int e = 1; e <= kColorElementCount; ++e)
    items.push_back(
        {"e" + std::to_string(e), Shown(ColorElementName(e)), std::string(ColorElementName(e))});
  action(maCloseApp);
  return items;
}

std::vector<std::string> DesignMenuItems(TWindowShowState state) {
  std::vector<std::string> texts;
  // Entries are temporaries, so their texts are moved out rather than copied.
  for (auto& entry : DesignMenuEntries(state)) texts.push_back(std::move(entry.Text));
  return texts;
}

std::string ColorPresetQuestion(int preset) {
  const TColorPreset* p = ColorPreset(preset);
  // An unknown preset fills the template with an empty name instead of failing.
  return FillTemplate(TavTr("TDesignMenu", "Změnit vzhled na %1?"),
                      {p ? Shown(p->Name) : std::string()});
}

// Matching order settles clashes: action names win over presets, and presets over elements. An
// unset callback makes the choice a no-op.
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

void TTavDspAppUtils::MenuEntryChosen(std::string_view id) const {
  // Only two-character ids with a digit 1..9 pass, so "p10" and "a0" are ignored. Each kind then
  // checks its own range through its lookup; for example, "e7" fails because ColorElementName(7)
  // is empty.
  if (id.size() != 2 || id[1] < '1' || id[1] > '9') return;
  const int n = id[1] - '0';
  // "a2", the separator, is rejected even though it has a name.
  if (id[0] == 'a' && n != maSeparator && !MenuActionName(n).empty()) {
    if (OnMenuAction) OnMenuAction(n);
  } else if (id[0] == 'p' && ColorPreset(n)) {
    if (OnChangeStyle) OnChangeStyle(n, 0);
  } else if (id[0] == 'e' && !ColorElementName(n).empty()) {
    if (OnChangeStyle) OnChangeStyle(0, n);
  }
}

void ChangeStyle(int preset, int element, TQuestionService& question,
                 const std::function<void(int preset)>& applyPreset,
                 const std::function<void(int element)>& showElementDialog) {
  // A non-zero preset takes priority and the element is ignored; an unknown preset number returns
  // without asking.
  if (preset != 0) {
    if (!ColorPreset(preset)) return;
    // applyPreset is copied into the callback, so it stays valid if AskYesNo calls back after
    // ChangeStyle has returned.
    question.AskYesNo(ColorPresetQuestion(preset), [preset, applyPreset](bool yes) {
      if (yes) applyPreset(preset);
    });
    return;
  }
  // Only elements 1..6 open a dialog; preset 0 with element 0 does nothing.
  if (!ColorElementName(element).empty()) showElementDialog(element);
}
