/*
 * Decides which screen the display window goes to, without any toolkit types. ParseScreenWanted
 * turns the Screen= text into a TScreenWanted, FindScreen and PrimaryScreen pick indices in the
 * reported list, and PlaceOnScreen computes the rectangle. TScreenChooser keeps the wanted screen
 * and the name of the screen the window was last put on. Start sets that name from the placement,
 * and ScreenAdded and ScreenRemoved compare against it; each returns a TScreenDecision built by
 * MoveTo.
 */
#include "app/settings/screen_choice.h"

#include <algorithm>

#include "infra/ini/ini_values.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

constexpr int kMaxScreenNumber = 99;  // more screens than any till has: a typo

}  // namespace

std::optional<TScreenWanted> ParseScreenWanted(std::string_view text, std::string* error) {
  auto bad = [error](std::string why) -> std::optional<TScreenWanted> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  TScreenWanted w;
  w.Text = std::string(TrimControl(text));
  // Empty text is a valid "no choice", not an error.
  if (w.Text.empty()) return w;
  for (char c : w.Text)
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      return bad("a screen name has no control characters");
  if (std::all_of(w.Text.begin(), w.Text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // The length test comes first so std::stoi never sees a long digit string that would overflow;
    // "0" and "00" fail the lower bound, and "100" fails the length.
    if (w.Text.size() > 2 || std::stoi(w.Text) < 1 || std::stoi(w.Text) > kMaxScreenNumber)
      return bad("screen numbers count from 1 to " + std::to_string(kMaxScreenNumber));
    w.Number = std::stoi(w.Text);
  }
  return w;
}

int FindScreen(const std::vector<TScreenInfo>& screens, const TScreenWanted& wanted) {
  if (wanted.Empty()) return -1;
  // Numbers pick by position: Number 2 is index 1, and 2 with a single screen gives -1.
  if (wanted.Number > 0)
    return wanted.Number <= static_cast<int>(screens.size()) ? wanted.Number - 1 : -1;
  // An exact name is searched over the whole list before the case-insensitive pass, so "hdmi-1"
  // never beats an exact match on another screen.
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].Name == wanted.Text) return static_cast<int>(i);
  for (size_t i = 0; i < screens.size(); ++i)
    if (AsciiIEquals(screens[i].Name, wanted.Text)) return static_cast<int>(i);
  return -1;
}

int PrimaryScreen(const std::vector<TScreenInfo>& screens) {
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].Primary) return static_cast<int>(i);
  return screens.empty() ? -1 : 0;
}

TScreenRect PlaceOnScreen(const TScreenRect& window, const TScreenRect& screen, bool fullScreen) {
  if (fullScreen) return screen;
  const int cx = window.X + window.Width / 2;
  const int cy = window.Y + window.Height / 2;
  if (cx >= screen.X && cx < screen.X + screen.Width && cy >= screen.Y &&
      cy < screen.Y + screen.Height)
    return window;
  // Otherwise the size, cut to the screen's, is centred: an 800x600 window at 3000,0 against a
  // 1920x1080 screen at 0,0 has its centre at 3400,300, off the screen, and goes to 560,240.
  TScreenRect r;
  r.Width = std::min(window.Width, screen.Width);
  r.Height = std::min(window.Height, screen.Height);
  r.X = screen.X + (screen.Width - r.Width) / 2;
  r.Y = screen.Y + (screen.Height - r.Height) / 2;
  return r;
}

std::string ScreenListText(const std::vector<TScreenInfo>& screens) {
  std::string out;
  for (size_t i = 0; i < screens.size(); ++i) {
    const TScreenRect& g = screens[i].Geometry;
    const std::string& name = screens[i].Name.empty() ? "(no name)" : screens[i].Name;
    // std::to_string gives negative coordinates their own '-', so '+' is added only for zero or
    // positive ones, e.g. 1920x1080-1920+0.
    out += std::to_string(i + 1) + ": " + name + " " + std::to_string(g.Width) + "x" +
           std::to_string(g.Height) + (g.X < 0 ? "" : "+") + std::to_string(g.X) +
           (g.Y < 0 ? "" : "+") + std::to_string(g.Y) + (screens[i].Primary ? " (primary)" : "") +
           "\n";
  }
  return out;
}

std::string MissingScreenText(const std::vector<TScreenInfo>& screens,
                              const TScreenWanted& wanted) {
  std::string connected;
  for (const TScreenInfo& s : screens) connected += (connected.empty() ? "" : ", ") + s.Name;
  if (connected.empty()) connected = "none";
  return "Screen=" + wanted.Text + " names no connected screen (connected: " + connected +
         "); the display shows as a normal window on the primary screen until it is connected";
}

TScreenChooser::TScreenChooser(TScreenWanted wanted, bool fullScreen)
    : fWanted(std::move(wanted)), fFullScreen(fullScreen) {}

TScreenDecision TScreenChooser::MoveTo(const std::vector<TScreenInfo>& screens, int index,
                                       std::string reason) {
  TScreenDecision d;
  // An index out of range, such as PrimaryScreen's -1 for an empty list, yields no move and leaves
  // fCurrent as it was.
  if (index < 0 || index >= static_cast<int>(screens.size())) return d;
  d.Move = true;
  d.Screen = index;
  d.OnWanted = index == FindScreen(screens, fWanted);
  // With no screen named, OnWanted is false but so is Missing, so full screen still applies; with
  // a named screen absent, full screen is withheld.
  d.Missing = !fWanted.Empty() && !d.OnWanted;
  d.FullScreen = fFullScreen && !d.Missing;
  d.Reason = std::move(reason);
  fCurrent = screens[static_cast<size_t>(index)].Name;
  return d;
}

TScreenDecision TScreenChooser::Start(const std::vector<TScreenInfo>& screens, int current) {
  if (current >= 0 && current < static_cast<int>(screens.size()))
    fCurrent = screens[static_cast<size_t>(current)].Name;
  if (fWanted.Empty()) {
    // No choice: the placement stands; full screen fills the screen it lies on.
    if (!fFullScreen) return {};
    return MoveTo(screens, current >= 0 ? current : PrimaryScreen(screens),
                  "full screen on the screen of the saved placement");
  }
  int wanted = FindScreen(screens, fWanted);
  if (wanted >= 0) return MoveTo(screens, wanted, "screen " + fWanted.Text);
  return MoveTo(screens, PrimaryScreen(screens),
                "screen " + fWanted.Text + " is not connected, using the primary screen");
}

TScreenDecision TScreenChooser::ScreenAdded(const std::vector<TScreenInfo>& screens) {
  int wanted = FindScreen(screens, fWanted);
  // No move when no screen is named, the wanted screen is still absent, or the window is already
  // on it by name.
  if (wanted < 0 || screens[static_cast<size_t>(wanted)].Name == fCurrent) return {};
  return MoveTo(screens, wanted, "screen " + fWanted.Text + " connected");
}

TScreenDecision TScreenChooser::ScreenRemoved(const std::vector<TScreenInfo>& screens,
                                              const std::string& removedName) {
  // A screen the window is not on may go; the window stays.
  if (removedName != fCurrent) return {};
  int wanted = FindScreen(screens, fWanted);
  // If the wanted screen is still connected the window goes back to it, else to the primary one.
  if (wanted >= 0) return MoveTo(screens, wanted, "screen " + removedName + " removed");
  return MoveTo(screens, PrimaryScreen(screens),
                "screen " + removedName + " removed, using the primary screen");
}
