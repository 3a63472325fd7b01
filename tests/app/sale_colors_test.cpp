#include <gtest/gtest.h>

#include "app/sale/sale_colors.h"
#include "app/settings/color_presets.h"

namespace {

TEST(SaleColors, ContrastRatioKnownPairs) {
  EXPECT_NEAR(ContrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(0xFF777777, 0xFF777777), 1.0, 0.001);
  EXPECT_NEAR(ContrastRatio(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);  // the classic AA grey
  EXPECT_NEAR(ContrastRatio(0x00000000, 0xFFFFFFFF), 21.0, 0.01);  // alpha does not count
}

TEST(SaleColors, ReadableTextKeepsGoodColoursAndFixesPoorOnes) {
  struct TCase {
    TAlphaColor text, fill;
    bool kept;
  };
  const TCase cases[] = {
      {0xFF202020, 0xFFF0F0F0, true},   // dark on light
      {0xFFFFFFFF, 0xFF101010, true},   // light on dark
      {0xFFA0A0A0, 0xFFF0F0F0, false},  // pale grey on light: darkened
      {0xFF303030, 0xFF101010, false},  // dark on dark: lightened
      {0xFFFFA500, 0xFFFFA500, false},  // text in the fill's own colour
  };
  for (const auto& c : cases) {
    const TAlphaColor got = ReadableTextColor(c.text, c.fill);
    EXPECT_GE(ContrastRatio(got, c.fill), 4.5) << std::hex << c.text;
    EXPECT_EQ(got == c.text, c.kept) << std::hex << c.text;
  }
}

TEST(SaleColors, EveryPresetReadableOnFillAndHighlight) {
  for (int n = 1; n <= kColorPresetCount; ++n) {
    const TSaleColors c = SaleColors(ColorPreset(n)->Colors);
    for (TAlphaColor back : {c.Fill, c.Highlight}) {
      EXPECT_GE(ContrastRatio(c.Text, back), 4.5) << n;
      EXPECT_GE(ContrastRatio(c.Secondary, back), 4.5) << n;
    }
    EXPECT_NE(c.Highlight, c.Fill) << "the lit row must stand out, preset " << n;
  }
}

}  // namespace
