#pragma once
// Font fitting for the display band and the items panel: the largest font size at which a
// number of characters per line and a number of lines fit a box. The measuring itself is the
// toolkit's, behind TTextMeasurer.
#include <string>
#include <string_view>

struct TFontSpec {
  std::string Family = "Courier New";
  float Size = 12.0f;
};

struct TTextExtent {
  float Width = 0;
  float Height = 0;
};

// Measures one text in one font with no wrapping (a layout of at most 10000 x 10000).
class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  virtual TTextExtent MeasureText(const TFontSpec& font, std::string_view text) = 0;
};

// Margin kept free on every side of a box when fitting.
inline constexpr float kFitMargin = 2.0f;

// The font size at which `chars` letters "W" per line and `lines` lines of "Ag" fit the box
// less `margin` on every side; at least 1. Scaled from the current size, so fitting again
// with the same box gives the same size.
float FitFontSize(TTextMeasurer& measurer, int chars, int lines, float margin,
                  const TFontSpec& font, float boxHeight, float boxWidth);

// Width of `chars` (at least 1) letters "W" in the font.
float FullLineWidth(TTextMeasurer& measurer, const TFontSpec& font, int chars);

// Every line break (CR LF, lone CR, lone LF) becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);
