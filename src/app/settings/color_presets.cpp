/*
 * Holds the fixed table of five colour presets and the six colour element names, and maps between
 * 1-based menu numbers, names and fields of TDisplayColors. Lookup by number checks the range and
 * subtracts one. Lookup by name compares case-insensitively with the stored names and returns 0
 * when none match. ElementField is the one switch tying element numbers to TDisplayColors members,
 * and both the getter and the setter use it.
 */
#include "app/settings/color_presets.h"

#include "infra/text/code_page.h"
#include "infra/text/translation.h"

namespace {

// Order of the fields in TDisplayColors: display fill, text, glow; items fill, text, glow.
constexpr std::array<TColorPreset, kColorPresetCount> kPresets{{
    {TAV_TRANSLATE_NOOP("TDesignMenu", "Výchozí Tavro"),
     {0xFFFFA500, 0xFF202020, 0xFFF5FFFA, 0xFFF0F0F0, 0xFF202020, 0xFFF5FFFA}},
    {TAV_TRANSLATE_NOOP("TDesignMenu", "Světlý režim (šedá)"),
     {0xFFB0B0B0, 0xFF303030, 0x20202020, 0xFFC0C0C0, 0xFF303030, 0x20202020}},
    {TAV_TRANSLATE_NOOP("TDesignMenu", "Tmavý režim (bílá)"),
     {0xFF202020, 0xFFE0E0E0, 0x80FFFFFF, 0xFF202020, 0xFFE0E0E0, 0x80FFFFFF}},
    {TAV_TRANSLATE_NOOP("TDesignMenu", "Tmavý režim (zelená)"),
     {0xFF202020, 0xFF10E060, 0x4040FFC0, 0xFF202020, 0xFF10E060, 0x4040FFC0}},
    {TAV_TRANSLATE_NOOP("TDesignMenu", "Tmavý režim (modrá)"),
     {0xFF202020, 0xFF20B0FF, 0x4040C0FF, 0xFF202020, 0xFF20B0FF, 0x4040C0FF}},
}};

// Indexed by element number minus one, so the order must match the TColorElement values and
// ElementField.
constexpr std::array<std::string_view, kColorElementCount> kElementNames{
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva pozadí displeje"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva textu displeje"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva podsvícení textu displeje"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva pozadí položek"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva textu položek"),
    TAV_TRANSLATE_NOOP("TDesignMenu", "Barva podsvícení textu položek")};

// Returns nullptr for ceNone and any number outside 1..6; callers turn that into 0 or false.
TAlphaColor* ElementField(TDisplayColors& c, int element) {
  switch (element) {
    case ceDisplayFill:
      return &c.DisplayFillColor;
    case ceDisplayText:
      return &c.DisplayTextColor;
    case ceDisplayGlow:
      return &c.DisplayTextGlowColor;
    case ceItemsFill:
      return &c.ItemsFillColor;
    case ceItemsText:
      return &c.ItemsFontColor;
    case ceItemsGlow:
      return &c.ItemsFontGlowColor;
    default:
      return nullptr;
  }
}

}  // namespace

// n = 3 returns kPresets[2]; 0, negatives and 6 upward give nullptr.
const TColorPreset* ColorPreset(int n) {
  if (n < 1 || n > kColorPresetCount) return nullptr;
  return &kPresets[static_cast<size_t>(n - 1)];
}

// Copies all six colours at once; colors is untouched when n is out of range.
bool ApplyColorPreset(int n, TDisplayColors& colors) {
  const TColorPreset* p = ColorPreset(n);
  if (!p) return false;
  colors = p->Colors;
  return true;
}

// Compares against the Name strings as stored in kPresets, so only a text equal to one of them
// (ignoring case) matches.
int ColorPresetByName(std::string_view text) {
  for (int i = 0; i < kColorPresetCount; ++i)
    if (TextIEquals(kPresets[static_cast<size_t>(i)].Name, text)) return i + 1;
  return 0;
}

std::string_view ColorElementName(int element) {
  if (element < 1 || element > kColorElementCount) return {};
  return kElementNames[static_cast<size_t>(element - 1)];
}

int ColorElementByName(std::string_view text) {
  for (int i = 0; i < kColorElementCount; ++i)
    if (TextIEquals(kElementNames[static_cast<size_t>(i)], text)) return i + 1;
  return 0;
}

TAlphaColor GetElementColor(const TDisplayColors& colors, int element) {
  // The const_cast only lets the shared switch be reused; the field is read here, never written.
  TAlphaColor* f = ElementField(const_cast<TDisplayColors&>(colors), element);
  return f ? *f : 0;
}

// Returns false and changes nothing for an unknown element.
bool SetElementColor(TDisplayColors& colors, int element, TAlphaColor color) {
  TAlphaColor* f = ElementField(colors, element);
  if (!f) return false;
  *f = color;
  return true;
}
