#pragma once
// The built-in title page: the slideshow template coloured to match the items area, and
// the colour arithmetic behind it.
#include <string>
#include <string_view>

#include "app/settings/display_settings.h"

// sRGB relative luminance (WCAG 2) of a colour; alpha is ignored.
double RelativeLuminance(TAlphaColor color);
// (lighter + 0.05) / (darker + 0.05) of two luminances.
double ContrastRatio(double luminanceA, double luminanceB);
// A grey contrasting with the fill by at least 3 (searched from the dark end on a light
// fill, from the light end on a dark fill), with alpha 0x40.
TAlphaColor CaptionBoxColor(TAlphaColor itemsFill);

// Replaces "%bgcolor%", "%fontcolor%" and "%boxcolor%" (exact, case-sensitive, every
// occurrence) in a template.
std::string FillTitlePageTemplate(std::string_view tmpl, TAlphaColor itemsFill,
                                  TAlphaColor itemsText);

// The generated page and the colours it was generated for; regenerated only when the items
// colours change.
class TTitlePageBuilder {
 public:
  // Uses the compiled-in template.
  TTitlePageBuilder();
  // Uses the given template text instead (tests).
  explicit TTitlePageBuilder(std::string_view tmpl);

  // Keeps the page when it is not empty and was made for these colours, otherwise builds it
  // again. Returns true when it was (re)built. Throws what the build throws.
  bool BuildTitlePage(TAlphaColor itemsFill, TAlphaColor itemsText);
  // Forget the page (the next build makes it anew).
  void Clear();

  const std::string& Html() const { return RT_tavrodspdemohtml; }

  std::string RT_tavrodspdemohtml;
  TAlphaColor RT_tavrodspdemohtml_bgcolor = 0xFFFFFFFF;
  TAlphaColor RT_tavrodspdemohtml_textcolor = 0xFF000000;

 private:
  std::string_view fTemplate;
};
