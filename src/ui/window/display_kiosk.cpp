#include "ui/window/display_kiosk.h"

#include <QGuiApplication>

#include "app/settings/screen_choice.h"
#include "infra/errors/error_texts.h"
#include "infra/log/app_log.h"
#include "ui/window/cursor_hider.h"
#include "ui/window/screen_placement.h"
#include "ui/window/screen_saver_inhibit.h"
#include "ui/window/wayland_idle_inhibit.h"
#include "ui/window/x_screen_saver_suspend.h"

TDisplayKiosk::TDisplayKiosk(QWidget* window, IFormPlacement* placement,
                             const TDisplaySettings& settings,
                             const TDisplayCmdOverrides& overrides) {
  // The command line wins for this run; a bad value there never gets this far.
  std::string error;
  std::optional<TScreenWanted> wanted =
      ParseScreenWanted(overrides.Screen.value_or(settings.Screen), &error);
  if (!wanted) {
    AppLog(nullptr, kErrApplication, "Screen=" + settings.Screen + ": " + error);
    wanted = TScreenWanted{};
  }
  const bool fullScreen = overrides.FullScreen || settings.FullScreen;
  if (!wanted->Empty() || fullScreen) {
    fPlacement = new TScreenPlacement(window, placement, *wanted, fullScreen);
    fPlacement->Start();
  }
  if (settings.KeepScreenOn) {
    fInhibit = std::make_unique<TScreenSaverInhibit>(QGuiApplication::applicationName(),
                                                     QStringLiteral("Customer display is showing"));
    // The desktop's service is not enough: a bare X server blanks on its own timers.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      fXSaver = std::make_unique<TXScreenSaverSuspend>();
      AppLog(nullptr, 0, fXSaver->Description());
    }
    // A compositor's idle timer blanks and locks without asking the desktop's service.
    if (TWaylandIdleInhibit::IsWaylandPlatform()) fWaylandIdle = new TWaylandIdleInhibit(window);
  }
  fCursorHider = new TCursorHider(window);
}

TDisplayKiosk::~TDisplayKiosk() {
  fInhibit.reset();
  fXSaver.reset();
  delete fWaylandIdle.data();  // while the Wayland connection is still up
  delete fCursorHider.data();  // shows the cursor again before the window goes
}

TScreenPlacement* TDisplayKiosk::Placement() const {
  return fPlacement.data();
}

TWaylandIdleInhibit* TDisplayKiosk::WaylandIdle() const {
  return fWaylandIdle.data();
}

TCursorHider* TDisplayKiosk::CursorHider() const {
  return fCursorHider.data();
}
