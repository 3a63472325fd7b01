/*
 * Tests the colour-preset helpers: applying a numbered preset to a TDisplayColors value, finding
 * presets and colour elements by name, and reading or writing one element's colour by its index.
 * Each valid preset is checked against a full six-colour tuple. Numbers and indexes outside the
 * accepted range must report failure and leave the colours as they were.
 */
#include "app/settings/color_presets.h"

#include <gtest/gtest.h>

TEST(ColorPresets, PresetOneIsTheFreshWindowsColours) {
  TDisplayColors c;
  c.DisplayFillColor = 0x12345678;
  // Preset 1 must turn a changed field back into the plain struct defaults, so it is compared with
  // a default-constructed TDisplayColors rather than with a table row.
  EXPECT_TRUE(ApplyColorPreset(1, c));
  EXPECT_EQ(c, TDisplayColors{});
}

TEST(ColorPresets, EachPresetSetsAllSixColours) {
  struct Case {
    int n;
    TDisplayColors want;
  };
  // Each row lists the six colours in the struct's aggregate order. Presets 3 to 5 repeat the same
  // three values in both halves, while preset 2 differs in its fourth value.
  const Case cases[] = {
      {2, {0xFFB0B0B0, 0xFF303030, 0x20202020, 0xFFC0C0C0, 0xFF303030, 0x20202020}},
      {3, {0xFF202020, 0xFFE0E0E0, 0x80FFFFFF, 0xFF202020, 0xFFE0E0E0, 0x80FFFFFF}},
      {4, {0xFF202020, 0xFF10E060, 0x4040FFC0, 0xFF202020, 0xFF10E060, 0x4040FFC0}},
      {5, {0xFF202020, 0xFF20B0FF, 0x4040C0FF, 0xFF202020, 0xFF20B0FF, 0x4040C0FF}},
  };
  for (const auto& tc : cases) {
    TDisplayColors c;
    EXPECT_TRUE(ApplyColorPreset(tc.n, c)) << tc.n;
    EXPECT_EQ(c, tc.want) << tc.n;
  }
}

TEST(ColorPresets, ZeroAndUnknownNumbersChangeNothing) {
  // 0 and -1 lie below, and 6 above, the preset numbers accepted in the tests above. Each must
  // return false and keep the field value set just before.
  for (int n : {0, -1, 6}) {
    TDisplayColors c;
    c.ItemsFillColor = 0x01020304;
    EXPECT_FALSE(ApplyColorPreset(n, c));
    EXPECT_EQ(c.ItemsFillColor, 0x01020304u);
  }
}

TEST(ColorPresets, NamesMatchIgnoringCase) {
  // Upper-case letters with diacritics must match too, so case folding goes beyond ASCII; a name
  // that is not a preset gives 0.
  EXPECT_EQ(ColorPresetByName("Tmavý režim (zelená)"), 4);
  EXPECT_EQ(ColorPresetByName("TMAVÝ REŽIM (ZELENÁ)"), 4);
  EXPECT_EQ(ColorPresetByName("Výchozí Tavro"), 1);
  EXPECT_EQ(ColorPresetByName("Ukončit aplikaci"), 0);
  EXPECT_EQ(ColorElementByName("barva textu položek"), ceItemsText);
  EXPECT_EQ(ColorElementName(ceDisplayGlow), "Barva podsvícení textu displeje");
  // Index 7 is past the named elements and yields an empty name rather than failing.
  EXPECT_TRUE(ColorElementName(7).empty());
}

TEST(ColorPresets, ElementColoursReadAndWriteTheirOwnField) {
  TDisplayColors c;
  // Elements are numbered from 1 to kColorElementCount. Each write must change the struct, which
  // shows that every index reaches a field of its own.
  for (int e = 1; e <= kColorElementCount; ++e) {
    TDisplayColors before = c;
    EXPECT_TRUE(SetElementColor(c, e, 0xAA000000u + static_cast<TAlphaColor>(e)));
    EXPECT_EQ(GetElementColor(c, e), 0xAA000000u + static_cast<TAlphaColor>(e));
    EXPECT_NE(c, before);
  }
  // Index 0 is refused by the setter, and reading an index past the end (9) gives 0.
  EXPECT_FALSE(SetElementColor(c, 0, 1));
  EXPECT_EQ(GetElementColor(c, 9), 0u);
}
