#pragma once
// When the media page shows: the one rule the window's timer and the media page share.
#include <cstdint>
#include <string_view>

// Last state the media page was switched to (tsNotSet before the first switch).
enum TTriggerState : uint8_t { tsFalse = 0, tsTrue = 1, tsNotSet = 2 };

enum class TMediaStep : uint8_t { msNone, msShow, msHide };

// The media step of the one-second timer: in design mode or on the settings page
// (pageCovered) the page is hidden on every tick; otherwise an empty items text (blanks and
// control characters only) shows it and a non-empty one hides it, each only when the last
// switch went the other way (or there was none).
TMediaStep MediaPageStep(bool pageCovered, std::string_view itemsText, TTriggerState last);
