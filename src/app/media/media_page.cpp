/*
 * Turns a configured media address into a file path or a web address and drives the embedded
 * browser through IMediaView. TimerTick asks MediaPageStep what to do from the covered flag, the
 * items text and RT_LastMediaShowTrigger. ShowMedia and HideMedia carry the step out and record
 * the new trigger, so an uncovered page is shown or hidden once per change of the items text. The
 * built-in page comes from TTitlePageBuilder, which reuses its page while the items colours stay
 * the same.
 */
#include "app/media/media_page.h"

#include <algorithm>
#include <system_error>

#include "infra/errors/exception_base.h"
#include "infra/log/app_log.h"
#include "infra/text/text_util.h"

namespace {

constexpr std::string_view kFilePrefix = "file:///";
constexpr std::string_view kBlankBase = "about:blank";

std::string ToStyle(std::string s, TMediaPathStyle style) {
  if (style == TMediaPathStyle::Windows) std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

}  // namespace

TMediaTarget ResolveMediaAddress(std::string_view address, TMediaPathStyle style,
                                 const std::filesystem::path& currentDir) {
  std::string_view a = TrimControl(address);
  if (a.substr(0, kFilePrefix.size()) == kFilePrefix) {
    // Posix keeps the root "/" of the path.
    size_t cut = style == TMediaPathStyle::Windows ? kFilePrefix.size() : kFilePrefix.size() - 1;
    return {true, ToStyle(std::string(a.substr(cut)), style)};
  }
  if (!a.empty()) {
    std::error_code ec;
    std::filesystem::path p(std::string{a});
    // A relative name is joined to currentDir, or to the process directory when none is given. If
    // that lookup fails, ec is set and the name is treated as an address.
    std::filesystem::path full =
        p.is_absolute() ? p
                        : (currentDir.empty() ? std::filesystem::current_path(ec) : currentDir) / p;
    if (!ec && std::filesystem::is_regular_file(full, ec) && !ec)
      return {true, ToStyle(full.lexically_normal().string(), style)};
  }
  if (a.find("://") == std::string_view::npos) return {false, "https://" + std::string(a)};
  return {false, std::string(a)};
}

TMediaPage::TMediaPage(IMediaView& view) : fView(view) {}

TMediaPage::TMediaPage(IMediaView& view, std::string_view titlePageTemplate)
    : fView(view), fTitlePage(titlePageTemplate) {}

bool TMediaPage::BuildTitlePage(TDisplaySettings& settings) {
  try {
    fTitlePage.BuildTitlePage(settings.Colors.ItemsFillColor, settings.Colors.ItemsFontColor);
    return true;
  } catch (const std::exception& e) {
    // Without a page there is nothing to show; the address is dropped in memory only.
    AppLogException(e, "BuildTitlePage", 0);
    settings.TD_TitlePageUrl.clear();
    return false;
  }
}

void TMediaPage::ShowMedia(TDisplaySettings& settings) {
  if (!settings.DisplayTavroDemo && settings.TD_TitlePageUrl.empty()) return;
  // This is set first, so every return below, failed ones included, leaves the page recorded as
  // shown.
  RT_LastMediaShowTrigger = tsTrue;
  try {
    if (settings.DisplayTavroDemo) {
      // This is false only after an exception. An unchanged cached page still counts as success
      // and is shown again.
      if (!BuildTitlePage(settings)) return;
      if (TrimControl(fTitlePage.Html()).empty()) {
        settings.TD_TitlePageUrl.clear();
        return;
      }
      fView.SetHtml(fTitlePage.Html(), std::string(kBlankBase));
    } else {
      TMediaTarget t = ResolveMediaAddress(settings.TD_TitlePageUrl);
      if (t.IsFile)
        fView.NavigateFile(t.Target);
      else
        fView.NavigateUrl(t.Target);
    }
    fView.SetVisible(true);
  } catch (const std::exception& e) {
    // The trigger stays tsTrue: no retry until the next hide.
    AppLogException(e, "ShowMedia", 0);
    try {
      fView.SetVisible(false);
    } catch (const std::exception& e2) {
      AppLogException(e2, "ShowMedia", 0);
    }
  }
}

void TMediaPage::HideMedia() {
  RT_LastMediaShowTrigger = tsFalse;
  // The trigger is recorded even when the browser is already hidden; SetVisible is called only on
  // a change.
  if (fView.IsVisible()) fView.SetVisible(false);
}

void TMediaPage::TimerTick(TDisplaySettings& settings, bool designMode, bool settingsPageActive,
                           std::string_view itemsText) {
  const TMediaStep step =
      MediaPageStep(designMode || settingsPageActive, itemsText, RT_LastMediaShowTrigger);
  // MediaPageStep returns a single step, so at most one of these two runs per tick.
  if (step == TMediaStep::msHide) HideMedia();
  if (step == TMediaStep::msShow) ShowMedia(settings);
}
