#pragma once
// The pole-display emulators behind the display band: one for raw text from the network
// (when [Settings] PoleEmulation is not none) and one for the serial port. Each keeps its
// own state, so a command split across two reads of one input is completed by the next.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/pole/pole_emulator.h"
#include "app/pole/pole_settings.h"

class TPoleInputs {
 public:
  enum TSource : uint8_t { psNetwork, psSerial };

  // Takes the settings; an input whose command set or code page changed starts afresh.
  void Configure(const TPoleSettings& s);
  bool NetworkEmulated() const { return fNetwork != nullptr; }
  bool SerialEmulated() const { return fSerial != nullptr; }
  // Feeds one read of an emulated input; the screen to show.
  TPoleScreen Feed(TSource source, std::string_view bytes, int64_t nowMs);
  // Moves the animations of the input fed last on; the screen when it changed.
  std::optional<TPoleScreen> Tick(int64_t nowMs);
  // True while the input fed last scrolls, blinks or runs its self-test (Tick has work).
  bool Animating() const { return fLast && fLast->Animating(); }
  // Serial bytes in the configured code page as Windows-1250, for the plain pole-text rules.
  std::string SerialAsCp1250(std::string_view bytes) const;

 private:
  TPoleSettings fSettings;
  bool fConfigured = false;
  std::unique_ptr<TPoleEmulator> fNetwork;
  std::unique_ptr<TPoleEmulator> fSerial;
  TPoleEmulator* fLast = nullptr;
};

// The band text of a screen: line 1, CR LF, line 2; two empty lines while it is dark.
std::string PoleScreenText(const TPoleScreen& s);
// Brightness level 1..4 as a percentage of full: 40, 60, 80, 100.
int PoleBrightnessPercent(int level);
// A text colour (ARGB) at `percent` of its brightness: its alpha scaled, so the band's fill
// shows through as on a dimmed vacuum-fluorescent display.
uint32_t DimmedTextColor(uint32_t argb, int percent);
// How often the window moves the pole display's animations on.
inline constexpr int kPoleTickMs = 50;
