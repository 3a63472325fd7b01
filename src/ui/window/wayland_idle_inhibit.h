#pragma once
// Keeps a Wayland compositor from blanking or locking the customer's screen while the display
// runs: an idle inhibitor (zwp_idle_inhibit_manager_v1) on the window's surface, where the
// compositor offers the protocol. The compositor drops it with our connection, so a crash
// leaves nothing behind. The surface exists only while the window is shown and is a new one
// after every re-creation of the window, so the inhibitor follows it.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

class QEvent;
class QWidget;
class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

class TWaylandIdleInhibit : public QObject {
  Q_OBJECT

 public:
  // Looks for the protocol at once (one round trip on a queue of its own) and inhibits on
  // `window`'s surface whenever the window is shown. Does nothing off Wayland.
  explicit TWaylandIdleInhibit(QWidget* window);
  ~TWaylandIdleInhibit() override;
  TWaylandIdleInhibit(const TWaylandIdleInhibit&) = delete;
  TWaylandIdleInhibit& operator=(const TWaylandIdleInhibit&) = delete;

  // True when Qt runs on a Wayland platform plugin.
  static bool IsWaylandPlatform();
  // The compositor offers idle inhibit.
  bool Offered() const { return fManager != nullptr; }
  // An inhibitor is on the window's current surface.
  bool Active() const { return fInhibitor != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
  void WatchWindowHandle();
  // Puts the inhibitor on the window's surface when it has a new one.
  void Attach();
  void Detach();

  QPointer<QWidget> fWindow;
  QPointer<QWindow> fWatchedHandle;
  wl_display* fDisplay = nullptr;
  wl_event_queue* fQueue = nullptr;
  wl_display* fDisplayOnQueue = nullptr;  // proxy wrapper: the registry's events go to fQueue
  wl_registry* fRegistry = nullptr;
  zwp_idle_inhibit_manager_v1* fManager = nullptr;
  zwp_idle_inhibitor_v1* fInhibitor = nullptr;
  wl_surface* fSurface = nullptr;  // the surface fInhibitor is on
  bool fLoggedActive = false;
};
