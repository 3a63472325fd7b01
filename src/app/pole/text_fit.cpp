/*
 * Computes the largest font size at which a line of wide letters and a stack of lines fit a box.
 * It measures the text once at the font's current size and scales that size linearly. It also
 * gives the width of a full line and turns every line break into CR LF.
 */
#include "app/pole/text_fit.h"

#include <algorithm>
#include <cmath>

float FitFontSize(TTextMeasurer& measurer, int chars, int lines, float margin,
                  const TFontSpec& font, float boxHeight, float boxWidth) {
  float usableWidth = std::max(1.0f, boxWidth - 2 * margin);
  float usableHeight = std::max(1.0f, boxHeight - 2 * margin);
  int n = std::max(1, chars);
  float w = measurer.MeasureText(font, std::string(static_cast<size_t>(n), 'W')).Width;
  float h = measurer.MeasureText(font, "Ag").Height;
  // A font that measures nothing cannot be scaled; keep its size rather than divide by 0.
  if (w <= 0 || h <= 0 || lines <= 0) return std::max(1.0f, std::floor(font.Size));
  float widthRatio = usableWidth / w;
  float heightRatio = usableHeight / (static_cast<float>(lines) * h);
  // The tighter of the two ratios wins. For example, size 12 with a width ratio of 1.5 and a
  // height ratio of 2 gives floor(18 - 0.5) = 17.
  float ratio = heightRatio <= widthRatio ? heightRatio : widthRatio;
  float size = std::floor(font.Size * ratio - 0.5f);
  return size < 1 ? 1.0f : size;
}

float FullLineWidth(TTextMeasurer& measurer, const TFontSpec& font, int chars) {
  return measurer.MeasureText(font, std::string(static_cast<size_t>(std::max(1, chars)), 'W'))
      .Width;
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CR LF pair is skipped, so that pair gives one CR LF and not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}
