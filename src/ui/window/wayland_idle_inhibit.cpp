/*
 * Keeps the compositor from idling while the window is shown, by means of the idle-inhibit
 * protocol. It binds the manager once through a registry on a private event queue. It then follows
 * the widget's QWindow and that window's Wayland surface through event filters. An Expose puts an
 * inhibitor on the current surface, and Hide or the surface's destruction removes it. `fSurface`
 * records which surface holds the inhibitor, so repeated Expose events on the same surface create
 * nothing.
 */
#include "ui/window/wayland_idle_inhibit.h"

#include <wayland-client.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <cstring>
// Qt 6.4 has no public way to the wl_display and a window's wl_surface (6.5 brings one).
#include <qpa/qplatformnativeinterface.h>

#include "infra/log/app_log.h"
#include "wayland/idle-inhibit-unstable-v1-client-protocol.h"

bool TWaylandIdleInhibit::IsWaylandPlatform() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TWaylandIdleInhibit::TWaylandIdleInhibit(QWidget* window) : QObject(window), fWindow(window) {
  // Off Wayland `fManager` stays null, so `Offered` is false and no filter is ever installed.
  if (!window || !IsWaylandPlatform()) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native)
    fDisplay = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
  if (!fDisplay) {
    AppLog(nullptr, 0, "Wayland idle inhibit: no Wayland connection found");
    return;
  }
  // A queue of our own: the round trip must not dispatch Qt's events on this thread.
  fQueue = wl_display_create_queue(fDisplay);
  // Objects made through this wrapper, here the registry, deliver their events to `fQueue` instead
  // of Qt's default queue.
  fDisplayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(fDisplay));
  if (fQueue && fDisplayOnQueue) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(fDisplayOnQueue), fQueue);
    fRegistry = wl_display_get_registry(fDisplayOnQueue);
    static const wl_registry_listener listener = {&OnGlobal, &OnGlobalRemove};
    if (fRegistry) wl_registry_add_listener(fRegistry, &listener, this);
    // A failed round trip means a broken connection: Qt ends the program on that itself.
    wl_display_roundtrip_queue(fDisplay, fQueue);
  }
  if (!fManager) {
    AppLog(nullptr, 0,
           "Wayland idle inhibit: the compositor does not offer it (zwp_idle_inhibit_manager_v1); "
           "its own idle settings decide when the screen blanks");
    return;
  }
  // The widget's filter is installed before the handle is looked up, so a QWindow created later is
  // still picked up through Show or WinIdChange.
  window->installEventFilter(this);
  WatchWindowHandle();
  // This returns at once when there is no handle or no surface yet, and the first Expose then
  // attaches.
  Attach();  // when the window is shown already
}

TWaylandIdleInhibit::~TWaylandIdleInhibit() {
  if (fWindow) fWindow->removeEventFilter(this);
  if (fWatchedHandle) fWatchedHandle->removeEventFilter(this);
  Detach();
  // The inhibitor goes before its manager, and the registry and wrapper go before the queue their
  // events are routed to. The flush sends the destroy requests to the compositor.
  if (fManager) zwp_idle_inhibit_manager_v1_destroy(fManager);
  if (fRegistry) wl_registry_destroy(fRegistry);
  if (fDisplayOnQueue) wl_proxy_wrapper_destroy(fDisplayOnQueue);
  if (fDisplay) wl_display_flush(fDisplay);
  if (fQueue) wl_event_queue_destroy(fQueue);
}

void TWaylandIdleInhibit::OnGlobal(void* data, wl_registry* registry, uint32_t name,
                                   const char* interface, uint32_t /*version*/) {
  auto* self = static_cast<TWaylandIdleInhibit*>(data);
  // Only the first advertisement of the interface is bound, at version 1. Any other global is
  // ignored.
  if (self->fManager || std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0)
    return;
  self->fManager = static_cast<zwp_idle_inhibit_manager_v1*>(
      wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void TWaylandIdleInhibit::OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/,
                                         uint32_t /*name*/) {
  // The manager going away changes nothing for an inhibitor already made.
}

void TWaylandIdleInhibit::WatchWindowHandle() {
  QWindow* handle = fWindow ? fWindow->windowHandle() : nullptr;
  // When the handle is unchanged nothing happens. Otherwise the filter moves from the old QWindow
  // to the new one.
  if (handle == fWatchedHandle) return;
  if (fWatchedHandle) fWatchedHandle->removeEventFilter(this);
  fWatchedHandle = handle;
  if (handle) handle->installEventFilter(this);
}

bool TWaylandIdleInhibit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fWindow) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::WinIdChange:
        WatchWindowHandle();  // the QWindow exists once the widget is created
        break;
      case QEvent::Hide:
        Detach();  // Qt drops the surface of a hidden window
        break;
      default:
        break;
    }
  } else if (watched == fWatchedHandle) {
    // Expose can arrive many times for one surface, and `Attach` ignores it unless the surface has
    // changed.
    if (event->type() == QEvent::Expose) {
      Attach();
    } else if (event->type() == QEvent::PlatformSurface &&
               static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                   QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
      Detach();
    }
  }
  return QObject::eventFilter(watched, event);
}

void TWaylandIdleInhibit::Attach() {
  if (!fManager || !fWatchedHandle) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* surface = native ? static_cast<wl_surface*>(native->nativeResourceForWindow(
                               QByteArrayLiteral("surface"), fWatchedHandle))
                         : nullptr;
  // When the surface already carries the inhibitor, no second one is created.
  if (!surface || surface == fSurface) return;
  // The inhibitor on a previous surface is removed before the new one is made, so at most one
  // exists.
  Detach();
  fInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(fManager, surface);
  fSurface = surface;
  // The request is sent now rather than whenever Qt next flushes the connection.
  wl_display_flush(fDisplay);
  // The log line is written once per object, however often the window is re-created.
  if (!fLoggedActive) {
    fLoggedActive = true;
    AppLog(nullptr, 0, "Wayland idle inhibited on the display window while it is shown");
  }
}

void TWaylandIdleInhibit::Detach() {
  // Without an inhibitor this does nothing, so Hide followed by SurfaceAboutToBeDestroyed removes
  // it only once.
  if (!fInhibitor) return;
  zwp_idle_inhibitor_v1_destroy(fInhibitor);
  fInhibitor = nullptr;
  fSurface = nullptr;
  if (fDisplay) wl_display_flush(fDisplay);
}
