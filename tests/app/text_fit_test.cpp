/*
 * Checks how the band's font size is fitted to a box, using a fake measurer whose sizes grow
 * linearly with the font size. The tests cover a worked size, a fixed point under re-fitting,
 * width and tiny-box limits, and smaller fonts for more lines. They also cover the width of a full
 * line of "W" and the conversion of every line break to CR LF.
 */
#include "app/pole/text_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_measurer.h"

namespace {

TEST(FitFontSize, WorkedExampleOfTheBand) {
  // 600 x 100 box, margin 2: "W" x 24 is 480 wide at size 40, "Ag" 45 high -> 42.
  TLinearFakeMeasurer m(20.0f, 45.0f, 40.0f);
  TFontSpec font{"Courier New", 40};
  EXPECT_FLOAT_EQ(FitFontSize(m, 24, 2, 2, font, 100, 600), 42.0f);
}

// Fitting again from the size just found must give the same size, so repeated fitting does not
// drift.
TEST(FitFontSize, IsAFixedPoint) {
  TLinearFakeMeasurer m(0.6f, 1.13f, 1.0f);
  TFontSpec font{"Courier New", 48};
  float first = FitFontSize(m, 24, 2, 2, font, 105, 775);
  font.Size = first;
  EXPECT_FLOAT_EQ(FitFontSize(m, 24, 2, 2, font, 105, 775), first);
}

TEST(FitFontSize, WidthLimitsWhenTheBoxIsNarrow) {
  // 24 x 20 = 480 at size 40; usable width 240 -> ratio 0.5 -> floor(20 - 0.5) = 19.
  TLinearFakeMeasurer m(20.0f, 10.0f, 40.0f);
  EXPECT_FLOAT_EQ(FitFontSize(m, 24, 2, 2, {"Courier New", 40}, 1000, 244), 19.0f);
}

// Boxes that are too small, empty or negative still give a size of at least 1.
TEST(FitFontSize, TinyBoxesNeverGiveZero) {
  TLinearFakeMeasurer m(20.0f, 45.0f, 40.0f);
  EXPECT_GE(FitFontSize(m, 24, 2, 2, {"Courier New", 40}, 3, 4), 1.0f);
  EXPECT_GE(FitFontSize(m, 24, 2, 2, {"Courier New", 40}, 0, 0), 1.0f);
  EXPECT_GE(FitFontSize(m, 24, 2, 2, {"Courier New", 40}, -50, -50), 1.0f);
}

// A character count of 0 is measured as one "W", so it gives the same size as a count of 1.
TEST(FitFontSize, CountsBelowOneCountAsOneCharacter) {
  TLinearFakeMeasurer m(20.0f, 45.0f, 40.0f);
  EXPECT_FLOAT_EQ(FitFontSize(m, 0, 1, 2, {"Courier New", 40}, 1000, 1000),
                  FitFontSize(m, 1, 1, 2, {"Courier New", 40}, 1000, 1000));
  EXPECT_EQ(m.LastWidthText, "W");
}

// With the box and line length unchanged, 30 lines must fit in less height each than 15 lines.
TEST(FitFontSize, MoreLinesGiveASmallerFont) {
  TLinearFakeMeasurer m(0.6f, 1.13f, 1.0f);
  float f15 = FitFontSize(m, 48, 15, 2, {"Courier New", 18}, 400, 2000);
  float f30 = FitFontSize(m, 48, 30, 2, {"Courier New", 18}, 400, 2000);
  EXPECT_LT(f30, f15);
}

TEST(FullLineWidth, MeasuresAtLeastOneW) {
  TLinearFakeMeasurer m(20.0f, 45.0f, 40.0f);
  // 24 x 20 = 480 at size 40. Counts of 0 and below measure one "W", giving 20.
  EXPECT_FLOAT_EQ(FullLineWidth(m, {"Courier New", 40}, 24), 480.0f);
  EXPECT_FLOAT_EQ(FullLineWidth(m, {"Courier New", 40}, 0), 20.0f);
  EXPECT_FLOAT_EQ(FullLineWidth(m, {"Courier New", 40}, -3), 20.0f);
}

TEST(NormalizeLineBreaks, EveryBreakBecomesCrLf) {
  // "\r\r\n" is a lone CR followed by a CR LF pair, giving two breaks.
  EXPECT_EQ(NormalizeLineBreaks("A\r\r\nB"), "A\r\n\r\nB");
  EXPECT_EQ(NormalizeLineBreaks("A\nB\rC\r\nD"), "A\r\nB\r\nC\r\nD");
  // LF then CR is not a pair, so it counts as two breaks.
  EXPECT_EQ(NormalizeLineBreaks("\n\r"), "\r\n\r\n");
  EXPECT_EQ(NormalizeLineBreaks("plain"), "plain");
}

}  // namespace
