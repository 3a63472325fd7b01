#pragma once
// The display's five colour presets and the six colour elements they set.
#include <array>
#include <string_view>

#include "app/settings/display_settings.h"

struct TColorPreset {
  std::string_view Name;  // menu text
  TDisplayColors Colors;
};

inline constexpr int kColorPresetCount = 5;

// Preset 1..5; nullptr for any other number.
const TColorPreset* ColorPreset(int n);
// Sets the six colours of preset n; n = 0 (or an unknown number) changes nothing. Returns
// whether anything was applied.
bool ApplyColorPreset(int n, TDisplayColors& colors);
// Preset number whose name equals text (letter case ignored), or 0.
int ColorPresetByName(std::string_view text);

// Colour elements 1..6 in menu order.
enum TColorElement : int {
  ceNone = 0,
  ceDisplayFill = 1,
  ceDisplayText = 2,
  ceDisplayGlow = 3,
  ceItemsFill = 4,
  ceItemsText = 5,
  ceItemsGlow = 6
};
inline constexpr int kColorElementCount = 6;

// Menu / colour-chooser title of an element; empty for ceNone and unknown numbers.
std::string_view ColorElementName(int element);
// Element number whose name equals text (letter case ignored), or 0.
int ColorElementByName(std::string_view text);
// Colour of one element; 0 for unknown elements.
TAlphaColor GetElementColor(const TDisplayColors& colors, int element);
// Sets the colour of one element; unknown elements: nothing. Returns whether it was set.
bool SetElementColor(TDisplayColors& colors, int element, TAlphaColor color);
