#pragma once
// What makes the window a customer display on a till: the chosen screen (and full screen),
// the screen kept awake, the mouse cursor hidden while nobody moves it.
#include <QPointer>
#include <memory>

#include "app/settings/display_cmd_options.h"
#include "app/settings/display_settings.h"

class IFormPlacement;
class QWidget;
class TCursorHider;
class TScreenPlacement;
class TScreenSaverInhibit;
class TWaylandIdleInhibit;
class TXScreenSaverSuspend;

class TDisplayKiosk {
 public:
  // Applies the screen choice at once (before the window shows); `placement` may be null.
  TDisplayKiosk(QWidget* window, IFormPlacement* placement, const TDisplaySettings& settings,
                const TDisplayCmdOverrides& overrides);
  // Releases the screen-saver inhibit and shows the cursor again.
  ~TDisplayKiosk();

  TScreenPlacement* Placement() const;  // null without a screen choice
  TCursorHider* CursorHider() const;
  TScreenSaverInhibit* Inhibit() const { return fInhibit.get(); }
  TXScreenSaverSuspend* XSaver() const { return fXSaver.get(); }
  TWaylandIdleInhibit* WaylandIdle() const;  // null off Wayland or with KeepScreenOn=0

 private:
  // Both are children of the window.
  QPointer<TScreenPlacement> fPlacement;
  QPointer<TCursorHider> fCursorHider;
  std::unique_ptr<TScreenSaverInhibit> fInhibit;
  std::unique_ptr<TXScreenSaverSuspend> fXSaver;
  QPointer<TWaylandIdleInhibit> fWaylandIdle;  // a child of the window
};
