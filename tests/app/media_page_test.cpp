/*
 * Drives TMediaPage against a fake browser view that records each load and visibility change as a
 * string, so tests can assert the exact order of requests. TimerTick decides from design mode, the
 * settings page and the items text whether to show or hide. RT_LastMediaShowTrigger remembers that
 * decision, so repeated ticks do nothing. ShowMedia loads either the built-in title page, coloured
 * from the items colours, or a resolved address, while HideMedia touches only a visible browser.
 * ResolveMediaAddress is tested on its own with both path styles.
 */
#include "app/media/media_page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Records what the media page asks of the browser.
class TFakeView : public IMediaView {
 public:
  // failLoads makes SetHtml and NavigateUrl throw, standing in for a browser that cannot load.
  // NavigateFile never throws.
  void SetHtml(const std::string& html, const std::string& baseUrl) override {
    if (failLoads) throw std::runtime_error("no browser");
    calls.push_back("html:" + baseUrl);
    lastHtml = html;
  }
  void NavigateFile(const std::string& path) override { calls.push_back("file:" + path); }
  void NavigateUrl(const std::string& url) override {
    if (failLoads) throw std::runtime_error("no browser");
    calls.push_back("url:" + url);
  }
  bool IsVisible() const override { return visible; }
  void SetVisible(bool v) override {
    visible = v;
    calls.push_back(v ? "show" : "hide");
  }

  std::vector<std::string> calls;
  std::string lastHtml;
  bool visible = false;
  bool failLoads = false;
};

class MediaPageTest : public ::testing::Test {
 protected:
  TFakeView view;
  // The page fills in the %bgcolor% and %fontcolor% markers, so lastHtml shows which colours were
  // used.
  TMediaPage page{view, "<body style='background:%bgcolor%;color:%fontcolor%'></body>"};
  TDisplaySettings s;
};

}  // namespace

TEST_F(MediaPageTest, TriggerTable) {
  struct Step {
    bool design, settingsPage;
    const char* items;
    bool demo;
    const char* url;
    TTriggerState before, after;
    bool visibleAfter;
  };
  const Step steps[] = {
      // items empty, a source -> show
      {false, false, "", true, "", tsNotSet, tsTrue, true},
      {false, false, " \r\n", false, "x.example", tsFalse, tsTrue, true},
      // items empty, no source -> nothing, state unchanged
      {false, false, "", false, "", tsNotSet, tsNotSet, false},
      {false, false, "", false, "", tsFalse, tsFalse, false},
      // items present -> hide
      {false, false, "1x Rohlík", true, "", tsTrue, tsFalse, false},
      {false, false, "1x Rohlík", true, "", tsNotSet, tsFalse, false},
      // design mode or settings page -> hide whatever the items
      {true, false, "", true, "", tsTrue, tsFalse, false},
      {false, true, "", true, "", tsNotSet, tsFalse, false},
  };
  // Each step gets a fresh view and page, so no state carries between rows. The starting
  // visibility follows the starting trigger, for example tsTrue with a visible browser, so the
  // page sees a consistent state.
  for (const auto& st : steps) {
    TFakeView v;
    TMediaPage p(v, "<p>%bgcolor%</p>");
    TDisplaySettings cfg;
    cfg.DisplayTavroDemo = st.demo;
    cfg.TD_TitlePageUrl = st.url;
    p.RT_LastMediaShowTrigger = st.before;
    v.visible = st.before == tsTrue;
    p.TimerTick(cfg, st.design, st.settingsPage, st.items);
    EXPECT_EQ(p.RT_LastMediaShowTrigger, st.after) << st.items << "/" << st.before;
    EXPECT_EQ(v.visible, st.visibleAfter) << st.items << "/" << st.before;
  }
}

// Three blank ticks load and show only once, because the trigger stays tsTrue. An item tick in
// between hides and resets it, so the next blank tick loads again.
TEST_F(MediaPageTest, ShownPageIsNotReloadedUntilHidden) {
  page.TimerTick(s, false, false, "");
  page.TimerTick(s, false, false, "");
  page.TimerTick(s, false, false, "");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"html:about:blank", "show"}));
  page.TimerTick(s, false, false, "položka");
  page.TimerTick(s, false, false, "");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"html:about:blank", "show", "hide",
                                                  "html:about:blank", "show"}));
}

TEST_F(MediaPageTest, BuiltInPageWinsOverAddress) {
  s.DisplayTavroDemo = true;
  s.TD_TitlePageUrl = "https://example.invalid/";
  page.ShowMedia(s);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"html:about:blank", "show"}));
  EXPECT_EQ(view.lastHtml, "<body style='background:#F0F0F0;color:#202020'></body>");
}

// A hide and show with unchanged colours reuses the same HTML, and BuildTitlePage returns false
// for those same colours. New items colours then reach the page through an ordinary tick.
TEST_F(MediaPageTest, PageRegeneratedOnlyAfterItemsColourChange) {
  page.ShowMedia(s);
  std::string first = view.lastHtml;
  page.HideMedia();
  page.ShowMedia(s);
  EXPECT_EQ(view.lastHtml, first);
  EXPECT_FALSE(page.TitlePage().BuildTitlePage(s.Colors.ItemsFillColor, s.Colors.ItemsFontColor));

  page.HideMedia();
  s.Colors.ItemsFillColor = 0xFF202020;  // e.g. a dark preset
  s.Colors.ItemsFontColor = 0xFF10E060;
  page.TimerTick(s, false, false, "");
  EXPECT_EQ(view.lastHtml, "<body style='background:#202020;color:#10E060'></body>");
  // The cached background keeps the alpha byte, while the HTML carries only the six hex digits.
  EXPECT_EQ(page.TitlePage().RT_tavrodspdemohtml_bgcolor, 0xFF202020u);
}

// A template of only blanks clears TD_TitlePageUrl in the settings passed in and makes no browser
// call. It still sets the trigger to tsTrue, so later ticks do not try again.
TEST_F(MediaPageTest, BlankTemplateClearsAddressAndShowsNothing) {
  TMediaPage blank(view, " \r\n\t ");
  s.TD_TitlePageUrl = "https://example.invalid/";
  blank.ShowMedia(s);
  EXPECT_TRUE(s.TD_TitlePageUrl.empty());
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(blank.RT_LastMediaShowTrigger, tsTrue);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(MediaPageTest, LoadErrorHidesBrowserAndKeepsTrigger) {
  view.failLoads = true;
  // The browser starts visible, so the test proves that a failed load hides it.
  view.visible = true;
  page.ShowMedia(s);
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(page.RT_LastMediaShowTrigger, tsTrue);
  // No retry while the trigger stays tsTrue.
  view.calls.clear();
  page.TimerTick(s, false, false, "");
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(MediaPageTest, AddressIsNavigatedWhenSwitchIsOff) {
  s.DisplayTavroDemo = false;
  s.TD_TitlePageUrl = "  intranet.example/promo  ";
  page.ShowMedia(s);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"url:https://intranet.example/promo", "show"}));
}

TEST_F(MediaPageTest, HideOnlyTouchesAVisibleBrowser) {
  page.HideMedia();
  EXPECT_TRUE(view.calls.empty());
  EXPECT_EQ(page.RT_LastMediaShowTrigger, tsFalse);
}

TEST(MediaAddress, Rules) {
  struct Case {
    const char* in;
    TMediaPathStyle style;
    TMediaTarget want;
  };
  const Case cases[] = {
      {"file:///C:/media/index.html", TMediaPathStyle::Windows, {true, "C:\\media\\index.html"}},
      {"file:///srv/media/index.html", TMediaPathStyle::Posix, {true, "/srv/media/index.html"}},
      {"  \tpromo.example.invalid/a ",
       TMediaPathStyle::Posix,
       {false, "https://promo.example.invalid/a"}},
      {"no-such-file.html", TMediaPathStyle::Windows, {false, "https://no-such-file.html"}},
      {"http://192.0.2.1/x", TMediaPathStyle::Posix, {false, "http://192.0.2.1/x"}},
      {"FILE:///C:/x.html", TMediaPathStyle::Windows, {false, "FILE:///C:/x.html"}},  // case
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveMediaAddress(c.in, c.style, "/nonexistent-dir"), c.want) << c.in;
}

TEST(MediaAddress, ExistingRelativeFileGoesToItsFullPath) {
  namespace fs = std::filesystem;
  // The directory is named after the process id so that parallel runs do not collide. The
  // Windows-style check below also shows that ./ is dropped from the path.
  fs::path dir = fs::temp_directory_path() / ("tavro_media_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "page.html") << "<p>x</p>";
  EXPECT_EQ(ResolveMediaAddress(" sub/page.html ", TMediaPathStyle::Posix, dir),
            (TMediaTarget{true, (dir / "sub" / "page.html").string()}));
  std::string windows = (dir / "sub" / "page.html").string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  EXPECT_EQ(ResolveMediaAddress("sub/./page.html", TMediaPathStyle::Windows, dir),
            (TMediaTarget{true, windows}));
  fs::remove_all(dir);
}
