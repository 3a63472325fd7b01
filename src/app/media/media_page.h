#pragma once
// The idle media page: when the items panel is empty the items area shows either the
// built-in title page or a configured address in the embedded browser. This is the
// decision logic; the browser itself sits behind IMediaView.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/media/media_page_rule.h"
#include "app/media/title_page.h"
#include "app/settings/display_settings.h"

// The embedded browser as the media page sees it. Calls come from the UI thread and must not
// block (loading runs on in the background).
class IMediaView {
 public:
  virtual ~IMediaView() = default;
  // Load a document text with a base address.
  virtual void SetHtml(const std::string& html, const std::string& baseUrl) = 0;
  // Navigate to a local file (full path) ...
  virtual void NavigateFile(const std::string& path) = 0;
  // ... or to an address.
  virtual void NavigateUrl(const std::string& url) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

// Where a configured media address leads.
struct TMediaTarget {
  bool IsFile = false;
  std::string Target;  // file path or address
  bool operator==(const TMediaTarget&) const = default;
};

// Path form for "file:///" addresses and existing files. Windows: "/" becomes "\" and
// "file:///C:/x" is "C:\x". Posix: separators stay and "file:///srv/x" is "/srv/x" (turning
// "/" into "\" would name no file there).
enum class TMediaPathStyle { Windows, Posix };
#ifdef _WIN32
inline constexpr TMediaPathStyle kNativeMediaPathStyle = TMediaPathStyle::Windows;
#else
inline constexpr TMediaPathStyle kNativeMediaPathStyle = TMediaPathStyle::Posix;
#endif

// Applies the address rules: trim, "file:///" prefix, an existing file (relative names
// against currentDir), otherwise "https://" in front of an address without "://".
TMediaTarget ResolveMediaAddress(std::string_view address,
                                 TMediaPathStyle style = kNativeMediaPathStyle,
                                 const std::filesystem::path& currentDir = {});

class TMediaPage {
 public:
  explicit TMediaPage(IMediaView& view);
  // Uses another template than the compiled-in one (tests).
  TMediaPage(IMediaView& view, std::string_view titlePageTemplate);

  // Shows the built-in page (switch DisplayTavroDemo on) or the configured address. May
  // clear settings.TD_TitlePageUrl (in memory) when the built-in page cannot be made.
  void ShowMedia(TDisplaySettings& settings);
  // Marks the page hidden and hides the browser.
  void HideMedia();
  // (Re)generates the built-in page for the current items colours; returns false (and
  // clears TD_TitlePageUrl) on an error.
  bool BuildTitlePage(TDisplaySettings& settings);

  // The media step of the one-second timer (MediaPageStep).
  void TimerTick(TDisplaySettings& settings, bool designMode, bool settingsPageActive,
                 std::string_view itemsText);

  TTriggerState RT_LastMediaShowTrigger = tsNotSet;
  TTitlePageBuilder& TitlePage() { return fTitlePage; }

 private:
  IMediaView& fView;
  TTitlePageBuilder fTitlePage;
};
