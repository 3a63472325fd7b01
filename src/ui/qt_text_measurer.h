#pragma once
// Text measuring with Qt's text layout: the font-fitting arithmetic's TTextMeasurer.
#include "app/pole/text_fit.h"

class QFont;

class TQtTextMeasurer : public TTextMeasurer {
 public:
  TTextExtent MeasureText(const TFontSpec& font, std::string_view text) override;
};

// The Qt font for a font spec; sizes are device-independent pixels.
QFont QtFontFromSpec(const TFontSpec& spec);
