/*
 * Keeps an X server's screen saver and DPMS from blanking the screen, using a private XCB
 * connection. The MIT-SCREEN-SAVER suspend request is tried first. If the server lacks it, the
 * current core screen-saver settings are saved, the time-out is set to 0 and DPMS is disabled if
 * it was on. `fMode` records which way took effect, and the destructor undoes exactly that before
 * disconnecting. When neither way works, the connection is closed at once and only `fDescription`
 * says why.
 */
#include "ui/window/x_screen_saver_suspend.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// XCB replies are allocated with malloc, so they are released with `std::free`.
template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
TReply<T> Reply(T* reply) {
  return TReply<T>(reply, &std::free);
}

// The extension data can be null, and `present` is 0 when the server lacks the extension.
bool HasExtension(xcb_connection_t* c, xcb_extension_t* ext) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, ext);
  return data && data->present;
}

}  // namespace

TXScreenSaverSuspend::TXScreenSaverSuspend(const std::string& displayName) {
  xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    fDescription = "X screen saver: no X server reached";
    return;
  }
  fConn = c;
  // Suspension is preferred because the server lifts it when the connection closes, while the
  // time-out fallback needs the destructor to restore it.
  if (TrySuspend() || TryTimeoutOff()) return;
  fDescription = "X screen saver: the server can neither suspend it nor take its time-out";
  xcb_disconnect(fConn);
  fConn = nullptr;
}

bool TXScreenSaverSuspend::TrySuspend() {
  if (!HasExtension(fConn, &xcb_screensaver_id)) return false;
  auto version = Reply(xcb_screensaver_query_version_reply(
      fConn, xcb_screensaver_query_version(fConn, 1, 1), nullptr));
  // Suspend came with 1.1.
  if (!version || version->server_major_version < 1 ||
      (version->server_major_version == 1 && version->server_minor_version < 1))
    return false;
  // The checked request together with `xcb_request_check` waits for the server, so a refusal is
  // seen here and not later.
  xcb_generic_error_t* error = xcb_request_check(fConn, xcb_screensaver_suspend_checked(fConn, 1));
  if (error) {
    std::free(error);
    return false;
  }
  fMode = xsmSuspended;
  fDescription = "X screen saver and DPMS suspended while the display runs";
  return true;
}

bool TXScreenSaverSuspend::TryTimeoutOff() {
  auto saver = Reply(xcb_get_screen_saver_reply(fConn, xcb_get_screen_saver(fConn), nullptr));
  if (!saver) return false;
  // The saved values are kept in the types that `xcb_set_screen_saver` takes back in the
  // destructor.
  fOldTimeout = static_cast<int16_t>(saver->timeout);
  fOldInterval = static_cast<int16_t>(saver->interval);
  fOldBlanking = saver->prefer_blanking;
  fOldExposures = saver->allow_exposures;
  // Only the time-out changes; interval, blanking and exposures are written back as they were.
  xcb_set_screen_saver(fConn, 0, fOldInterval, fOldBlanking, fOldExposures);
  if (HasExtension(fConn, &xcb_dpms_id)) {
    auto info = Reply(xcb_dpms_info_reply(fConn, xcb_dpms_info(fConn), nullptr));
    // DPMS is disabled and marked for re-enabling only if it was on, so the destructor never turns
    // on a DPMS that was off.
    if (info && info->state) {
      fDpmsWasOn = true;
      xcb_dpms_disable(fConn);
    }
  }
  // Unchecked requests stay in XCB's buffer until this flush.
  xcb_flush(fConn);
  fMode = xsmTimeoutOff;
  fDescription = "X screen saver time-out set to 0" +
                 std::string(fDpmsWasOn ? " and DPMS off" : "") +
                 " while the display runs (restored at the end)";
  return true;
}

TXScreenSaverSuspend::~TXScreenSaverSuspend() {
  if (!fConn) return;
  if (fMode == xsmSuspended) {
    // A suspend request with 0 lifts the suspension.
    xcb_screensaver_suspend(fConn, 0);
  } else if (fMode == xsmTimeoutOff) {
    xcb_set_screen_saver(fConn, fOldTimeout, fOldInterval, fOldBlanking, fOldExposures);
    if (fDpmsWasOn) xcb_dpms_enable(fConn);
  }
  // Round trip: the requests must reach the server before the connection goes.
  free(xcb_get_input_focus_reply(fConn, xcb_get_input_focus(fConn), nullptr));
  xcb_disconnect(fConn);
}
