#pragma once
// Colour rules of the sale view: readable text on the items fill whatever colours are set.
#include "app/settings/display_settings.h"

// WCAG contrast ratio of two opaque colours (alpha ignored), 1 to 21.
double ContrastRatio(TAlphaColor a, TAlphaColor b);
// `text` when it reaches `minRatio` against `fill`; else the same hue moved towards black or
// white (whichever side gets there) until it does.
TAlphaColor ReadableTextColor(TAlphaColor text, TAlphaColor fill, double minRatio = 4.5);
// `a` mixed with `b` by `t` (0 = a, 1 = b), opaque.
TAlphaColor MixColors(TAlphaColor a, TAlphaColor b, double t);

struct TSaleColors {
  TAlphaColor Fill = 0;
  TAlphaColor Text = 0;       // rows and totals, readable on Fill and on Highlight
  TAlphaColor Secondary = 0;  // detail lines and the VAT table, still readable
  TAlphaColor Highlight = 0;  // the lit row's band
  TAlphaColor Glow = 0;
  TAlphaColor Rule = 0;  // separators
};
// The sale view's colours from the items panel's three settings.
TSaleColors SaleColors(const TDisplayColors& colors);
