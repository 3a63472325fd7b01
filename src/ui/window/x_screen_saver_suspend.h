#pragma once
// Keeps a bare X server (no desktop, no screen-saver service on D-Bus: a common till set-up)
// from blanking the customer's screen. The MIT-SCREEN-SAVER suspension stops both the saver
// and DPMS, and the server lifts it by itself when our connection closes, so a crash leaves
// nothing behind. Where the server cannot suspend, the saver's time-out is set to 0 and DPMS
// switched off, and both are restored when the object goes (a crash then leaves them off).
#include <cstdint>
#include <string>

struct xcb_connection_t;

enum TXSaverMode {
  xsmNone,        // no X server reached, or it has neither way
  xsmSuspended,   // MIT-SCREEN-SAVER suspension (1.1)
  xsmTimeoutOff,  // time-out 0 / DPMS off, restored at the end
};

class TXScreenSaverSuspend {
 public:
  // Connects to `displayName` (empty: $DISPLAY) with a connection of its own.
  explicit TXScreenSaverSuspend(const std::string& displayName = {});
  ~TXScreenSaverSuspend();
  TXScreenSaverSuspend(const TXScreenSaverSuspend&) = delete;
  TXScreenSaverSuspend& operator=(const TXScreenSaverSuspend&) = delete;

  TXSaverMode Mode() const { return fMode; }
  // What was done, for the log.
  const std::string& Description() const { return fDescription; }

 private:
  bool TrySuspend();
  bool TryTimeoutOff();

  xcb_connection_t* fConn = nullptr;
  TXSaverMode fMode = xsmNone;
  std::string fDescription;
  // The server's values before xsmTimeoutOff, put back at the end.
  int16_t fOldTimeout = 0;
  int16_t fOldInterval = 0;
  uint8_t fOldBlanking = 0;
  uint8_t fOldExposures = 0;
  bool fDpmsWasOn = false;
};
