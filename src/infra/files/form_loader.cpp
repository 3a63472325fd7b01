/*
 * Restores and saves a window's placement in an ini file. LoadFormIniObj lets a "formpos"
 * command-line value replace everything else. Otherwise it reads Left/Top/Width/Height or centres
 * the window on first start, pulls an off-screen window back to 0,0, restores the window state and
 * then calls DoAfterLoad. SaveFormIniObj writes the same keys and reports whether the ini content
 * really changed by comparing sorted snapshots taken before and after, which lets SaveFormIniFile
 * skip rewriting an unchanged file.
 */
#include "infra/files/form_loader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

#include "infra/cmd_line.h"
#include "infra/errors/error_numbers.h"
#include "infra/errors/exception_base.h"
#include "infra/ini/ini_values.h"
#include "infra/text/text_util.h"

namespace {

constexpr int kMinVisibleOverlap = 20;

// Splits at "," keeping empty fields.
std::vector<std::string> SplitFields(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(',', start);
    out.emplace_back(
        std::string(TrimControl(s.substr(start, p == std::string_view::npos ? p : p - start))));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

bool ParseInt(std::string_view s, int& out) {
  // from_chars does not accept a leading "+", so it is stripped; success needs the whole text to
  // be a number, so "12px" fails.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// One geometry field: an integer, in percent of `reference` when percent mode is on or the
// field ends with "%".
bool GeometryField(const std::vector<std::string>& f, size_t i, bool percentMode, int reference,
                   int& out) {
  if (i >= f.size()) return false;
  std::string_view t = f[i];
  bool percent = percentMode;
  if (!t.empty() && t.back() == '%') {
    percent = true;
    t.remove_suffix(1);
  }
  int n;
  if (!ParseInt(std::string(TrimControl(t)), n)) return false;
  // Example: "10%" against a 1920 wide screen gives 1920*10/100 = 192.
  out = percent ? RoundBankers(static_cast<double>(reference) * n / 100.0) : n;
  return true;
}

using TSnapshot = std::map<std::string, std::vector<std::string>>;

TSnapshot Snapshot(const TMemIniFileComments& ini) {
  TSnapshot s;
  // Each section's lines are sorted, so only content, not order, decides whether a save changed
  // anything.
  for (const std::string& sec : ini.ReadSections()) {
    std::vector<std::string> values = ini.ReadSectionValues(sec);
    std::sort(values.begin(), values.end());
    s[sec] = std::move(values);
  }
  return s;
}

}  // namespace

int RoundBankers(double x) {
  // A geometry from the command line can be any size: converting a double outside int's
  // range is undefined, so it is held to the nearest int first.
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  double f = std::floor(x);
  double diff = x - f;
  double r = f;
  // A half goes to the even neighbour: 2.5 has floor 2 (even) and stays 2, while 3.5 has floor 3
  // (odd) and becomes 4.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) r = f + 1;
  return static_cast<int>(r);
}

TFormLoaderCustom::TFormLoaderCustom()
    : GetFormPosValue([](std::string& v) { return ::GetCmdValueEx("formpos", v); }),
      OnLog([](TLogSender s, int32_t nr, std::string_view t) { AppLog(s, nr, t); }) {}

std::string TFormLoaderCustom::FormSection(const IFormPlacement& form) const {
  std::string name = std::string(TrimControl(form.FormName()));
  return name.empty() ? InitSectionName : InitSectionName + "\\" + name;
}

bool TFormLoaderCustom::IsRectVisible(const TFormRect& r, const std::vector<TFormRect>& areas) {
  for (const TFormRect& a : areas) {
    // Overlaps are computed in long so Left + Width cannot overflow int; a negative result means
    // no overlap. Example: a window at Left 1900 on a 1920 wide area overlaps by 20, which is not
    // more than kMinVisibleOverlap.
    long w = std::min<long>(long(r.Left) + r.Width, long(a.Left) + a.Width) -
             std::max<long>(r.Left, a.Left);
    long h = std::min<long>(long(r.Top) + r.Height, long(a.Top) + a.Height) -
             std::max<long>(r.Top, a.Top);
    if (w > kMinVisibleOverlap && h > kMinVisibleOverlap) return true;
  }
  return false;
}

void TFormLoaderCustom::ApplyCommandLineGeometry(std::string_view value, IFormPlacement& form) {
  std::string v = std::string(TrimControl(value));
  if (v.empty()) return;
  std::vector<std::string> f = SplitFields(v);
  // A seventh field of exactly "1" turns every geometry field into a percentage of the screen.
  const bool percentMode = f.size() >= 7 && f[6] == "1";
  const int sw = form.ScreenWidth(), sh = form.ScreenHeight();

  // -1 marks width or height as not given, to be derived from the other one below.
  int left = 0, top = 0, width = -1, height = -1;
  if (!GeometryField(f, 0, percentMode, sw, left)) left = 0;
  if (!GeometryField(f, 1, percentMode, sh, top)) top = 0;
  if (!GeometryField(f, 2, percentMode, sw, width)) width = -1;
  if (!GeometryField(f, 3, percentMode, sh, height)) height = -1;

  const int cw = form.ClientWidth(), ch = form.ClientHeight();
  // A window without a client area has no ratio of its own; the screen's stands in.
  double r = (cw != 0 && ch != 0) ? std::abs(static_cast<double>(cw) / ch)
                                  : (sh != 0 ? static_cast<double>(sw) / sh : 1.0);
  // With r the client area's width/height ratio, a missing side is derived from the given one. A
  // client of 800x600 (r 1.333) and "10,20,,300" give height 300 and width round(300*1.333) = 400.
  // With neither side given the window takes the screen's size.
  const int wd = height < 1 ? sw : RoundBankers(height * r);
  const int hd = width < 1 ? sh : RoundBankers(width / r);
  // A negative value other than -1 takes the current client size instead.
  if (height < 0) height = height == -1 ? hd : ch;
  if (width < 0) width = width == -1 ? wd : cw;
  form.SetBounds({left, top, width, height});

  int border;
  // The border style applies only when field five is an integer from bsNone to bsSizeToolWin.
  if (f.size() >= 5 && ParseInt(f[4], border) && border >= bsNone && border <= bsSizeToolWin)
    form.SetBorderStyle(static_cast<TFormBorderStyle>(border));
}

void TFormLoaderCustom::LoadFormIniObj(TMemIniFileComments& ini, IFormPlacement& form,
                                       TLoadFormOptions options) {
  if (options & lfAllowCommandLinePos) {
    std::string value;
    // A "formpos" value wins over the ini and returns at once, skipping the visibility check, the
    // window state and DoAfterLoad.
    if (GetFormPosValue && GetFormPosValue(value)) {
      ApplyCommandLineGeometry(value, form);
      return;
    }
  }
  // floDontLoadForm leaves the window untouched and DoAfterLoad is not called.
  if (FormLoaderOptions & floDontLoadForm) return;

  // These keys sit in the top section, not the window's own, and switch reading off for every
  // window.
  if (!ini.ReadBool(InitSectionName, "ReadRect", true)) options |= lfoNoPosition | lfoNoSize;
  if (!ini.ReadBool(InitSectionName, "ReadState", true)) options |= lfoNoState;

  const std::string section = FormSection(form);
  // Only the first four TFormPosition values leave placement to this loader; with the others
  // position and size stay as they are, though the visibility check below still runs.
  if (form.Position() <= poDefaultSizeOnly) {
    TFormRect r = form.Bounds();
    // Centring happens only with lfCenterFormFirstTime and no saved "Left"; otherwise a missing
    // key keeps the current value.
    if (!(options & lfCenterFormFirstTime) || ini.ValueExists(section, "Left")) {
      if (!(options & lfoNoPosition)) {
        r.Left = ini.ReadInteger(section, "Left", r.Left);
        r.Top = ini.ReadInteger(section, "Top", r.Top);
      }
      if (!(options & lfoNoSize)) {
        r.Width = ini.ReadInteger(section, "Width", r.Width);
        r.Height = ini.ReadInteger(section, "Height", r.Height);
      }
    } else if (!(options & lfoNoPosition)) {
      // Rounding is applied to the already integral difference, which is then halved by integer
      // division: a 1920 screen and an 801 wide window give Left 559.
      r.Left = RoundBankers(form.ScreenWidth() - r.Width) / 2;
      r.Top = RoundBankers(form.ScreenHeight() - r.Height) / 2;
    }
    // Bounds are set only when they differ, so an unchanged window is not moved.
    if (!(r == form.Bounds())) form.SetBounds(r);
  }

  TFormRect r = form.Bounds();
  // A window overlapping no monitor's work area by more than kMinVisibleOverlap is moved to the
  // top-left corner, keeping its size.
  if (!IsRectVisible(r, form.MonitorWorkAreas())) {
    r.Left = 0;
    r.Top = 0;
    form.SetBounds(r);
  }

  if (!(options & lfoNoState)) {
    int state = ini.ReadInteger(section, "WindowState", wsNormal);
    // Only normal and maximized are restored; a saved minimized or unknown state is ignored.
    if (state == wsNormal || state == wsMaximized)
      form.SetWindowState(static_cast<TFormWindowState>(state));
  }
  DoAfterLoad(ini, form, options);
}

void TFormLoaderCustom::SaveFormIniObj(TMemIniFileComments& ini, IFormPlacement* form,
                                       bool& changed, TSaveFormOptions options) {
  // Taken before any write, so the writes of DoAfterSave count toward `changed` as well.
  const TSnapshot before = Snapshot(ini);
  if (!(FormLoaderOptions & floDontSaveForm) && form) {
    // Errors from the window or the ini are logged with kErrApplication and a "WrFrmINI" prefix
    // instead of being raised, so DoAfterSave and the snapshot comparison still run.
    try {
      const std::string section = FormSection(*form);
      const TFormRect r = form->Bounds();
      if (!(options & sfoNoState)) ini.WriteInteger(section, "WindowState", form->WindowState());
      if (!(options & sfoNoPosition)) {
        ini.WriteInteger(section, "Left", r.Left);
        ini.WriteInteger(section, "Top", r.Top);
      }
      if (!(options & sfoNoSize)) {
        ini.WriteInteger(section, "Width", r.Width);
        ini.WriteInteger(section, "Height", r.Height);
      }
    } catch (const std::exception& e) {
      // The placement is a convenience: log it and let the caller's save go on.
      if (OnLog)
        OnLog(nullptr, kErrApplication,
              "WrFrmINI " + ExceptionClassName(e) + " " + std::string(e.what()));
    }
  }
  // Runs even when floDontSaveForm suppresses the placement keys.
  if (form) DoAfterSave(ini, *form);
  changed = Snapshot(ini) != before;
}

void TFormLoaderCustom::LoadFormIniFile(const std::string& fileName, IFormPlacement& form,
                                        TLoadFormOptions options) {
  TMemIniFileRQ ini(fileName);
  LoadFormIniObj(ini, form, options);
}

bool TFormLoaderCustom::SaveFormIniFile(const std::string& fileName, IFormPlacement* form,
                                        TSaveFormOptions options) {
  TMemIniFileRQ ini(fileName);
  bool changed = false;
  SaveFormIniObj(ini, form, changed, options);
  // The file is written only when its content changed, so closing a window in the same place
  // leaves the file as it was.
  if (changed) ini.UpdateFile();
  return changed;
}
