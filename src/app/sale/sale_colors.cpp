/*
 * Derives the sale view's colours from the items panel settings, using the WCAG contrast ratio of
 * relative luminances. ReadableTextColor keeps a colour that already reaches the ratio. Otherwise
 * it mixes the colour towards black or white in twentieths until the ratio is reached. SaleColors
 * builds the highlight tint first, then fits the text and secondary colours against both the fill
 * and the highlight.
 */
#include "app/sale/sale_colors.h"

#include <algorithm>
#include <cmath>

namespace {

double Channel(uint32_t c8) {
  const double c = c8 / 255.0;
  // Linearises one sRGB channel for relative luminance; the input is 0 to 255.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(TAlphaColor c) {
  return 0.2126 * Channel((c >> 16) & 0xFF) + 0.7152 * Channel((c >> 8) & 0xFF) +
         0.0722 * Channel(c & 0xFF);
}

}  // namespace

double ContrastRatio(TAlphaColor a, TAlphaColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 terms keep the ratio finite; black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TAlphaColor MixColors(TAlphaColor a, TAlphaColor b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [&](int shift) {
    const double x = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
    return static_cast<uint32_t>(std::lround(x)) << shift;
  };
  // The result is always opaque; the alpha bits of a and b are not used.
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

TAlphaColor ReadableTextColor(TAlphaColor text, TAlphaColor fill, double minRatio) {
  text |= 0xFF000000u;
  if (ContrastRatio(text, fill) >= minRatio) return text;
  // Towards the end that contrasts more with the fill; in steps, so the hue survives as long
  // as it can.
  const TAlphaColor end = ContrastRatio(0xFF000000u, fill) >= ContrastRatio(0xFFFFFFFFu, fill)
                              ? 0xFF000000u
                              : 0xFFFFFFFFu;
  // Each step moves 5% further towards the end colour, so step 4 is 80% text and 20% end. Step 20
  // is the end colour itself.
  for (int step = 1; step <= 20; ++step) {
    const TAlphaColor c = MixColors(text, end, step / 20.0);
    if (ContrastRatio(c, fill) >= minRatio) return c;
  }
  return end;
}

TSaleColors SaleColors(const TDisplayColors& colors) {
  TSaleColors c;
  c.Fill = colors.ItemsFillColor | 0xFF000000u;
  c.Glow = colors.ItemsFontGlowColor;
  const TAlphaColor text = colors.ItemsFontColor | 0xFF000000u;
  // The lit band is a light tint of the text colour; the text must stay readable on both.
  c.Highlight = MixColors(c.Fill, text, 0.14);
  // Picks whichever background contrasts less with the text, so text readable on it is tested
  // against the harder case first.
  const TAlphaColor darker =
      ContrastRatio(c.Highlight, text) < ContrastRatio(c.Fill, text) ? c.Highlight : c.Fill;
  c.Text = ReadableTextColor(text, darker, 4.5);
  // A second pass is made against the highlight alone, with the default ratio of 4.5.
  if (ContrastRatio(c.Text, c.Highlight) < 4.5) c.Text = ReadableTextColor(c.Text, c.Highlight);
  c.Secondary = ReadableTextColor(MixColors(c.Text, c.Fill, 0.3), c.Fill, 4.5);
  if (ContrastRatio(c.Secondary, c.Highlight) < 4.5)
    c.Secondary = ReadableTextColor(c.Secondary, c.Highlight);
  // The separators sit 35% of the way from the fill towards the text colour.
  c.Rule = MixColors(c.Fill, c.Text, 0.35);
  return c;
}
