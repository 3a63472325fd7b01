#pragma once
// Which screen the display goes to: the rules behind [Settings] Screen= and FullScreen=, free
// of any toolkit so they are tested against a plain list of screens. The window code feeds
// them the screens as the toolkit reports them and applies the decisions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TScreenRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

struct TScreenInfo {
  std::string Name;  // as the toolkit reports it, e.g. "HDMI-1"
  TScreenRect Geometry;
  bool Primary = false;
};

// The Screen= value: a screen's name or its 1-based number; empty = no choice (the window
// stays where its placement puts it).
struct TScreenWanted {
  std::string Text;
  int Number = 0;  // > 0 when Text is a number
  bool Empty() const { return Text.empty(); }
  bool operator==(const TScreenWanted&) const = default;
};

// Trims the text; digits only give a number (0 and numbers above 99 are bad), anything else a
// name (control characters are bad). nullopt for a bad value, with the reason in `error`.
std::optional<TScreenWanted> ParseScreenWanted(std::string_view text, std::string* error = nullptr);

// Index of the wanted screen in `screens` or -1: a number picks by position; a name matches
// exactly, else ignoring case.
int FindScreen(const std::vector<TScreenInfo>& screens, const TScreenWanted& wanted);
// Index of the primary screen (the first when none is marked), -1 for an empty list.
int PrimaryScreen(const std::vector<TScreenInfo>& screens);

// The window's rectangle on a target screen: the whole screen in full screen; otherwise the
// saved placement when its centre lies on the screen, else that size (at most the screen's)
// centred on it.
TScreenRect PlaceOnScreen(const TScreenRect& window, const TScreenRect& screen, bool fullScreen);

// "1: HDMI-1 1920x1080+0+0 (primary)" per screen, for --list-screens.
std::string ScreenListText(const std::vector<TScreenInfo>& screens);

// What to do after a start or a change of the screen list.
struct TScreenDecision {
  bool Move = false;      // place the window on Screen (PlaceOnScreen)
  int Screen = -1;        // index into the list given
  bool OnWanted = false;  // Screen is the wanted one
  // Full screen and the window's own stacking (stay-on-top) apply: full screen was asked for
  // and the window is on the wanted screen (or none was named). While a named screen is
  // missing the display is a plain window on the primary screen, so it never covers the
  // cashier's work.
  bool FullScreen = false;
  bool Missing = false;  // a screen was named and is not connected
  std::string Reason;    // for the log
};

// The report of a Screen= value that names no connected screen: the value and the screens
// that are connected.
std::string MissingScreenText(const std::vector<TScreenInfo>& screens, const TScreenWanted& wanted);

// Follows the window across screen changes: on the wanted screen when it is connected, on
// the primary one while it is not, never on a screen that is gone.
class TScreenChooser {
 public:
  TScreenChooser(TScreenWanted wanted, bool fullScreen);

  // At start; `current` is the screen the window's placement lies on (-1 unknown).
  TScreenDecision Start(const std::vector<TScreenInfo>& screens, int current);
  // After a screen was connected (the list includes it).
  TScreenDecision ScreenAdded(const std::vector<TScreenInfo>& screens);
  // After the screen `removedName` was disconnected (the list no longer includes it).
  TScreenDecision ScreenRemoved(const std::vector<TScreenInfo>& screens,
                                const std::string& removedName);

  // The name of the screen the window is on, as the last decision left it.
  const std::string& CurrentScreen() const { return fCurrent; }
  const TScreenWanted& Wanted() const { return fWanted; }
  bool FullScreen() const { return fFullScreen; }

 private:
  TScreenDecision MoveTo(const std::vector<TScreenInfo>& screens, int index, std::string reason);

  TScreenWanted fWanted;
  bool fFullScreen;
  std::string fCurrent;
};
