#pragma once
// Keeps the customer's screen awake: asks the desktop's screen saver (the freedesktop
// org.freedesktop.ScreenSaver D-Bus service) not to blank or lock while the display runs,
// and releases the request when destroyed. Where the session has no such service it logs
// that once and does nothing.
#include <QString>
#include <cstdint>

class TScreenSaverInhibit {
 public:
  // Calls Inhibit at once (blocking, bounded by a short time-out).
  TScreenSaverInhibit(const QString& appName, const QString& reason);
  // Calls UnInhibit with the cookie when the call succeeded.
  ~TScreenSaverInhibit();
  TScreenSaverInhibit(const TScreenSaverInhibit&) = delete;
  TScreenSaverInhibit& operator=(const TScreenSaverInhibit&) = delete;

  bool Active() const { return fActive; }
  uint32_t Cookie() const { return fCookie; }

 private:
  bool fActive = false;
  uint32_t fCookie = 0;
  QString fPath;  // object path that answered
};
