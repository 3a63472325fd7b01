/*
 * Measures unwrapped text with Qt's text layout for the font-fitting arithmetic. QtFontFromSpec
 * turns a spec into a pixel-sized font, and MeasureText takes the widest laid-out line and the sum
 * of the line heights.
 */
#include "ui/qt_text_measurer.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

QFont QtFontFromSpec(const TFontSpec& spec) {
  QFont f(QString::fromStdString(spec.Family));
  f.setStyleHint(QFont::TypeWriter);
  // Rounded to whole pixels and at least 1: a size of 0.4 gives 1, and 12.5 gives 13.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.Size))));
  return f;
}

TTextExtent TQtTextMeasurer::MeasureText(const TFontSpec& font, std::string_view text) {
  // A temporary layout: no wrapping, leading alignment, at most 10000 x 10000.
  QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                     QtFontFromSpec(font));
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout.setTextOption(option);
  layout.beginLayout();
  float width = 0, height = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(10000);
    width = std::max(width, static_cast<float>(line.naturalTextWidth()));
    height += static_cast<float>(line.height());
  }
  layout.endLayout();
  // Both sides are capped at 10000, so a very long text reports the cap rather than its full
  // width.
  return {std::min(width, 10000.0f), std::min(height, 10000.0f)};
}
