#pragma once
// A measurer whose sizes grow linearly with the font size: a "W" is `wPerSize` x size wide
// (per character), a line `hPerSize` x size high. With refSize the factors are given at that
// size instead (wAtRef / hAtRef are the sizes at refSize).
#include <string>

#include "app/pole/text_fit.h"

class TLinearFakeMeasurer : public TTextMeasurer {
 public:
  TLinearFakeMeasurer(float wAtRef, float hAtRef, float refSize)
      : fW(wAtRef / refSize), fH(hAtRef / refSize) {}
  TTextExtent MeasureText(const TFontSpec& font, std::string_view text) override {
    ++Calls;
    if (!text.empty() && text[0] == 'W') LastWidthText = std::string(text);
    return {fW * font.Size * static_cast<float>(text.size()), fH * font.Size};
  }
  int Calls = 0;
  std::string LastWidthText;

 private:
  float fW, fH;
};
