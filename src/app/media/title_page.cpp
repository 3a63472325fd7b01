/*
 * Colours the built-in title page to match the items area. The template's placeholders take the
 * fill, the text colour and a caption-box grey that CaptionBoxColor finds by a contrast search.
 * TTitlePageBuilder keeps the result together with the colours it was made for.
 */
#include "app/media/title_page.h"

#include <cmath>
#include <cstdio>

#include "infra/resources.h"
#include "infra/text/text_util.h"

namespace {

unsigned Red(TAlphaColor c) {
  // Colours are read as ARGB words; the alpha in the top byte is never used.
  return (c >> 16) & 0xFF;
}
unsigned Green(TAlphaColor c) {
  return (c >> 8) & 0xFF;
}
unsigned Blue(TAlphaColor c) {
  return c & 0xFF;
}
double Linear(unsigned channel) {
  double v = channel / 255.0;
  // Converts the sRGB channel to linear light before the luminance weights are applied.
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TAlphaColor Grey(unsigned g) {
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
  size_t pos = 0;
  while ((pos = s.find(what, pos)) != std::string::npos) {
    s.replace(pos, what.size(), with);
    // Moving past the inserted text keeps a replacement that contains the placeholder from being
    // replaced again.
    pos += with.size();
  }
}

// The template may carry a UTF-8 byte order mark; the page text starts after it.
std::string_view WithoutBom(std::string_view t) {
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  return t;
}

}  // namespace

double RelativeLuminance(TAlphaColor color) {
  return 0.2126 * Linear(Red(color)) + 0.7152 * Linear(Green(color)) + 0.0722 * Linear(Blue(color));
}

double ContrastRatio(double a, double b) {
  double hi = a > b ? a : b, lo = a > b ? b : a;
  return (hi + 0.05) / (lo + 0.05);
}

TAlphaColor CaptionBoxColor(TAlphaColor itemsFill) {
  const double lf = RelativeLuminance(itemsFill);
  unsigned g;
  // On a black fill (lf 0), grey 220 already has luminance of about 0.716 and a ratio of about
  // 15.3, so the lightest grey is taken at once. On white, 40 gives about 14.7, so the darkest is
  // kept. If no grey reaches 3, the start value stays.
  if (lf < 0.5) {
    g = 220;
    for (unsigned t = 220; t >= 40; --t)
      if (ContrastRatio(RelativeLuminance(Grey(t)), lf) >= 3) {
        g = t;
        break;
      }
  } else {
    g = 40;
    for (unsigned t = 40; t <= 220; ++t)
      if (ContrastRatio(RelativeLuminance(Grey(t)), lf) >= 3) {
        g = t;
        break;
      }
  }
  return (Grey(g) & 0x00FFFFFFu) | 0x40000000u;
}

std::string FillTitlePageTemplate(std::string_view tmpl, TAlphaColor itemsFill,
                                  TAlphaColor itemsText) {
  std::string page(tmpl);
  ReplaceAll(page, "%bgcolor%", ColorHexText(itemsFill, false));
  ReplaceAll(page, "%fontcolor%", ColorHexText(itemsText, false));
  ReplaceAll(page, "%boxcolor%", ColorHexText(CaptionBoxColor(itemsFill), true));
  return page;
}

// fTemplate is only a view, so the template text must outlive the builder.
TTitlePageBuilder::TTitlePageBuilder() : fTemplate(WithoutBom(kTitlePageTemplate)) {}

TTitlePageBuilder::TTitlePageBuilder(std::string_view tmpl) : fTemplate(WithoutBom(tmpl)) {}

bool TTitlePageBuilder::BuildTitlePage(TAlphaColor itemsFill, TAlphaColor itemsText) {
  if (!RT_tavrodspdemohtml.empty() && itemsFill == RT_tavrodspdemohtml_bgcolor &&
      itemsText == RT_tavrodspdemohtml_textcolor)
    return false;
  // The page is cleared before filling. If the fill throws, the page stays empty, and the next
  // call rebuilds it despite the stored colours.
  RT_tavrodspdemohtml.clear();
  RT_tavrodspdemohtml_bgcolor = itemsFill;
  RT_tavrodspdemohtml_textcolor = itemsText;
  RT_tavrodspdemohtml = FillTitlePageTemplate(fTemplate, itemsFill, itemsText);
  return true;
}

void TTitlePageBuilder::Clear() {
  RT_tavrodspdemohtml.clear();
  RT_tavrodspdemohtml_bgcolor = 0xFFFFFFFF;
  RT_tavrodspdemohtml_textcolor = 0xFF000000;
}
