#pragma once
// Window placement persistence: restores a window's position and size from an ini file
// (centring it on the first start, pulling it back onto a monitor, letting "formpos" on the
// command line win) and writes them back. The window and the monitors are reached through
// IFormPlacement, so this stays free of any UI toolkit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/ini/ini_file.h"
#include "infra/log/app_log.h"

struct TFormRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TFormRect&) const = default;
};

enum TFormWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
// In the order "formpos" field 5 selects them.
enum TFormBorderStyle : int {
  bsNone = 0,
  bsSingle = 1,
  bsSizeable = 2,
  bsToolWindow = 3,
  bsSizeToolWin = 4
};
// Configured start position of a window; the first four let the loader place it.
enum TFormPosition : int {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

// A window and the screens around it, in the units the toolkit reports window bounds in.
class IFormPlacement {
 public:
  virtual ~IFormPlacement() = default;
  // Name of the window (its section is "Forms\" + name).
  virtual std::string FormName() const = 0;
  // Outer rectangle (frame included).
  virtual TFormRect Bounds() const = 0;
  virtual void SetBounds(const TFormRect& r) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual TFormWindowState WindowState() const = 0;
  virtual void SetWindowState(TFormWindowState state) = 0;
  virtual TFormBorderStyle BorderStyle() const = 0;
  virtual void SetBorderStyle(TFormBorderStyle style) = 0;
  virtual TFormPosition Position() const { return poDesigned; }
  // Width and height of the primary screen.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // Work area of every monitor.
  virtual std::vector<TFormRect> MonitorWorkAreas() const = 0;
};

// TFormLoaderOptions (bits).
enum TFormLoaderOption : unsigned { floDontLoadForm = 1u << 0, floDontSaveForm = 1u << 1 };
using TFormLoaderOptions = unsigned;
// TLoadFormOptions (bits, in this order).
enum TLoadFormOption : unsigned {
  lfoNoPosition = 1u << 0,
  lfoNoSize = 1u << 1,
  lfoNoState = 1u << 2,
  lfCenterFormFirstTime = 1u << 3,
  lfAllowCommandLinePos = 1u << 4
};
using TLoadFormOptions = unsigned;
// TSaveFormOptions (bits, in this order).
enum TSaveFormOption : unsigned {
  sfoNoPosition = 1u << 0,
  sfoNoSize = 1u << 1,
  sfoNoState = 1u << 2
};
using TSaveFormOptions = unsigned;

// Round half to even; beyond int's range the nearest int, NaN gives 0.
int RoundBankers(double x);

class TFormLoaderCustom {
 public:
  TFormLoaderCustom();
  virtual ~TFormLoaderCustom() = default;

  TFormLoaderOptions FormLoaderOptions = 0;
  std::string InitSectionName = "Forms";
  // Where "formpos" comes from; the process command line unless replaced (tests).
  std::function<bool(std::string& value)> GetFormPosValue;
  // Where the "WrFrmINI" line goes; AppLog unless replaced (tests).
  TLogProc OnLog;

  // The window's section: InitSectionName + "\" + trimmed name (InitSectionName alone for a
  // nameless window).
  std::string FormSection(const IFormPlacement& form) const;

  void LoadFormIniObj(TMemIniFileComments& ini, IFormPlacement& form, TLoadFormOptions options);
  // `changed`: the ini content differs from what it was before the call.
  void SaveFormIniObj(TMemIniFileComments& ini, IFormPlacement* form, bool& changed,
                      TSaveFormOptions options);
  // The same on a file of their own (read, and for saving written back when changed).
  void LoadFormIniFile(const std::string& fileName, IFormPlacement& form, TLoadFormOptions options);
  bool SaveFormIniFile(const std::string& fileName, IFormPlacement* form, TSaveFormOptions options);

  // Applies a "formpos" value (left, top, width, height, border, reserved, percent flag)
  // against the primary screen. Never raises.
  static void ApplyCommandLineGeometry(std::string_view value, IFormPlacement& form);
  // True when the rectangle overlaps some work area by more than 20 in both directions.
  static bool IsRectVisible(const TFormRect& r, const std::vector<TFormRect>& workAreas);

 protected:
  virtual void DoAfterLoad(TMemIniFileComments& /*ini*/, IFormPlacement& /*form*/,
                           TLoadFormOptions /*options*/) {}
  virtual void DoAfterSave(TMemIniFileComments& /*ini*/, IFormPlacement& /*form*/) {}
};

// The loader the display uses; it adds nothing.
class TFormLoader : public TFormLoaderCustom {};
