#include "app/media/title_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/test_support.h"
#include "infra/resources.h"
#include "infra/text/text_util.h"

namespace {

// The Base64 texts of the PNG data addresses in a page, in order. A plain scan: std::regex
// recurses per character and overflows the stack on pictures of this size.
std::vector<std::string> PngDataAddresses(std::string_view page) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  std::vector<std::string> out;
  for (size_t pos = page.find(kPrefix); pos != std::string_view::npos;
       pos = page.find(kPrefix, pos)) {
    pos += kPrefix.size();
    const size_t end = page.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", pos);
    out.emplace_back(page.substr(pos, end == std::string_view::npos ? end : end - pos));
    pos = end == std::string_view::npos ? page.size() : end;
  }
  return out;
}

}  // namespace

TEST(TitlePageColors, HtmlColourTexts) {
  EXPECT_EQ(ColorHexText(0xFFF0A01B, false), "#F0A01B");
  EXPECT_EQ(ColorHexText(0x00000000, false), "#000000");
  EXPECT_EQ(ColorHexText(0x40DCDCDC, true), "#DCDCDC40");
  EXPECT_EQ(ColorHexText(0xFF0000FF, true), "#0000FFFF");
}

TEST(TitlePageColors, LuminanceAndContrastFollowWcag) {
  EXPECT_DOUBLE_EQ(RelativeLuminance(0xFF000000), 0.0);
  EXPECT_NEAR(RelativeLuminance(0xFFFFFFFF), 1.0, 1e-12);
  EXPECT_NEAR(RelativeLuminance(0x00FFFFFF), 1.0, 1e-12);  // alpha ignored
  EXPECT_NEAR(ContrastRatio(1.0, 0.0), 21.0, 1e-12);
  EXPECT_DOUBLE_EQ(ContrastRatio(0.2, 0.6), ContrastRatio(0.6, 0.2));
  // Linear segment below 0.04045: channel 10 -> 10/255/12.92.
  EXPECT_NEAR(RelativeLuminance(0xFF0A0A0A), 10 / 255.0 / 12.92, 1e-12);
}

TEST(TitlePageColors, CaptionBoxGreySearch) {
  struct Case {
    TAlphaColor fill;
    const char* want;
  };
  const Case cases[] = {
      {0xFFF0F0F0, "#28282840"},  // light fill: darkest-first, 40 already qualifies
      {0xFF202020, "#DCDCDC40"},  // dark fill: lightest-first, 220 qualifies
      {0xFFFFFFFF, "#28282840"},
      {0xFF000000, "#DCDCDC40"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorHexText(CaptionBoxColor(c.fill), true), c.want);
}

TEST(TitlePageColors, MidFillSearchStopsAtFirstQualifyingGrey) {
  // Orange fill (L ~ 0.48): from 220 down, the first grey with contrast >= 3 is dark.
  TAlphaColor box = CaptionBoxColor(0xFFFFA500);
  unsigned g = box & 0xFF;
  double lf = RelativeLuminance(0xFFFFA500);
  auto grey = [](unsigned v) { return 0xFF000000u | (v << 16) | (v << 8) | v; };
  EXPECT_GE(ContrastRatio(RelativeLuminance(grey(g)), lf), 3.0);
  for (unsigned t = 220; t > g; --t) EXPECT_LT(ContrastRatio(RelativeLuminance(grey(t)), lf), 3.0);
  EXPECT_EQ(box >> 24, 0x40u);
}

TEST(TitlePageTemplate, PlaceholdersReplacedExactlyAndEverywhere) {
  std::string page =
      FillTitlePageTemplate("a %bgcolor% b %fontcolor% c %boxcolor% %bgcolor% %BGCOLOR% %bgcolor",
                            0xFFF0F0F0, 0xFF202020);
  EXPECT_EQ(page, "a #F0F0F0 b #202020 c #28282840 #F0F0F0 %BGCOLOR% %bgcolor");
}

TEST(TitlePageTemplate, BuiltInPageHasTheSlideshow) {
  std::string_view t = kTitlePageTemplate;
  for (const char* ph : {"%bgcolor%", "%fontcolor%", "%boxcolor%"})
    EXPECT_NE(t.find(ph), std::string_view::npos) << ph;
  std::string page = FillTitlePageTemplate(t, 0xFF202020, 0xFFE0E0E0);
  EXPECT_EQ(page.find('%' + std::string("bgcolor%")), std::string::npos);
  EXPECT_NE(page.find("lang=\"cs\""), std::string::npos);
  EXPECT_NE(page.find("<title>Tavro Display</title>"), std::string::npos);
  EXPECT_NE(page.find("IE=Edge"), std::string::npos);
  EXPECT_NE(page.find("#DCDCDC40"), std::string::npos);
  EXPECT_NE(page.find("8000"), std::string::npos);
  // Four distinct PNG data addresses in the list (the first also in the initial <img>).
  std::set<std::string> images;
  for (const std::string& d : PngDataAddresses(page)) images.insert(d);
  EXPECT_EQ(images.size(), 4u);
  for (const char* cap : {"\"1/4\"", "\"2/4\"", "\"3/4\"", "\"4/4\""})
    EXPECT_NE(page.find(cap), std::string::npos) << cap;
}

// The slides are our own pictures (resources/titlepage/slides, rendered by scripts/make-slides),
// none of which looks like an amount to pay: the page must carry exactly those, in order.
TEST(TitlePageTemplate, SlidesAreTheRenderedPictures) {
  namespace fs = std::filesystem;
  const fs::path slides =
      fs::path(TAVRO_TEST_DATA_DIR).parent_path().parent_path() / "resources/titlepage/slides";
  int rc = -1;
  testsupport::RunCommand("command -v rsvg-convert >/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "rsvg-convert not installed";
  std::vector<fs::path> svgs;
  for (const auto& e : fs::directory_iterator(slides))
    if (e.path().extension() == ".svg") svgs.push_back(e.path());
  std::sort(svgs.begin(), svgs.end());
  ASSERT_EQ(svgs.size(), 4u);

  std::string_view t = kTitlePageTemplate;
  std::string page(t);
  const std::vector<std::string> embedded = PngDataAddresses(page);
  ASSERT_EQ(embedded.size(), 5u);  // the initial <img> and the list of four
  EXPECT_EQ(embedded[0], embedded[1]);
  for (size_t i = 0; i < svgs.size(); ++i) {
    std::string rendered = testsupport::RunCommand(
        "rsvg-convert --width 1280 --height 800 '" + svgs[i].string() + "' | base64 -w0", &rc);
    ASSERT_EQ(rc, 0) << svgs[i];
    EXPECT_EQ(embedded[i + 1], rendered) << svgs[i] << " is not the picture embedded as slide "
                                         << i + 1 << " (run scripts/make-slides)";
  }
}

TEST(TitlePageBuilder, RebuildsOnlyWhenItemsColoursChange) {
  TTitlePageBuilder b("bg=%bgcolor% fg=%fontcolor%");
  EXPECT_EQ(b.RT_tavrodspdemohtml_bgcolor, 0xFFFFFFFFu);
  EXPECT_EQ(b.RT_tavrodspdemohtml_textcolor, 0xFF000000u);
  EXPECT_TRUE(b.BuildTitlePage(0xFFF0F0F0, 0xFF202020));
  EXPECT_EQ(b.Html(), "bg=#F0F0F0 fg=#202020");
  EXPECT_FALSE(b.BuildTitlePage(0xFFF0F0F0, 0xFF202020));
  EXPECT_TRUE(b.BuildTitlePage(0xFF202020, 0xFF202020));  // fill changed
  EXPECT_EQ(b.Html(), "bg=#202020 fg=#202020");
  EXPECT_TRUE(b.BuildTitlePage(0xFF202020, 0xFF10E060));  // text changed
  EXPECT_EQ(b.Html(), "bg=#202020 fg=#10E060");
}

TEST(TitlePageBuilder, InitialColoursStillBuildWhenPageIsEmpty) {
  // The very first build for white on black must not be skipped just because the colours
  // equal the initial ones.
  TTitlePageBuilder b("x%bgcolor%");
  EXPECT_TRUE(b.BuildTitlePage(0xFFFFFFFF, 0xFF000000));
  EXPECT_EQ(b.Html(), "x#FFFFFF");
}

TEST(TitlePageBuilder, ByteOrderMarkIsNotPartOfThePage) {
  TTitlePageBuilder b("\xEF\xBB\xBF<p>%fontcolor%</p>");
  b.BuildTitlePage(0xFF000000, 0xFF123456);
  EXPECT_EQ(b.Html(), "<p>#123456</p>");
}
