#pragma once
// The design-mode pop-up menu without its widgets: which items it shows, what a chosen text
// means (menu action, colour preset or colour element) and the preset question flow. The
// window owns one TTavDspAppUtils; its picker lives in ui/ (TDesignMenu).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings_page_rules.h"

// Menu actions; 2 is a separator the menu never shows.
enum TMenuActionNo : int {
  maEndDesignMode = 1,
  maSeparator = 2,
  maMaximize = 3,
  maRestore = 4,
  maCloseApp = 5
};

// Name of menu action 1..5 ("-" for 2); empty for other numbers.
std::string_view MenuActionName(int action);
// Action whose name equals text (letter case ignored, also for Czech letters), or 0; the
// separator never matches.
int MenuActionByName(std::string_view text);

enum class TWindowShowState { wssNormal, wssMaximized, wssOther };

// One menu entry: an id that says what it does ("a3": action 3, "p2": preset 2, "e5":
// element 5) and its text in the display's language. The menu reports the id, so a choice
// does not depend on the language of the texts.
struct TDesignMenuEntry {
  std::string Id;
  std::string Text;
  std::string Source;  // the Czech text, for the log
  bool operator==(const TDesignMenuEntry&) const = default;
};

// Entries in menu order: end design mode, maximise (normal window) or restore (maximised),
// the five presets, the six colour elements, close application.
std::vector<TDesignMenuEntry> DesignMenuEntries(TWindowShowState state);
// The texts of DesignMenuEntries.
std::vector<std::string> DesignMenuItems(TWindowShowState state);

// "Změnit vzhled na " + preset name + "?".
std::string ColorPresetQuestion(int preset);

class TTavDspAppUtils {
 public:
  // (preset, element): a preset number with element 0, or preset 0 with an element.
  std::function<void(int preset, int element)> OnChangeStyle;
  std::function<void(int action)> OnMenuAction;

  // A chosen menu text: action names first, then preset names, then element names (all
  // without regard to letter case). Unknown texts do nothing.
  void MenuItemChosen(std::string_view text) const;
  // A chosen entry by its id (TDesignMenuEntry::Id). Unknown ids do nothing.
  void MenuEntryChosen(std::string_view id) const;
};

// TavDspChangeStyle: a preset asks ColorPresetQuestion and applies it on Yes; preset 0 with
// an element 1..6 opens that element's colour dialog.
void ChangeStyle(int preset, int element, TQuestionService& question,
                 const std::function<void(int preset)>& applyPreset,
                 const std::function<void(int element)>& showElementDialog);
