// "formpos" window geometry from the command line (left, top, width, height, border,
// reserved, percent flag) applied to a window on a screen picked by the first byte; after a
// NUL, the stored placement (an ini text) the loader reads when no "formpos" is given.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "infra/files/form_loader.h"
#include "infra/ini/ini_file.h"

namespace {
class TFuzzForm : public IFormPlacement {
 public:
  std::string FormName() const override { return "TavroDspFrm"; }
  TFormRect Bounds() const override { return bounds; }
  void SetBounds(const TFormRect& r) override { bounds = r; }
  int ClientWidth() const override { return clientW; }
  int ClientHeight() const override { return clientH; }
  TFormWindowState WindowState() const override { return state; }
  void SetWindowState(TFormWindowState s) override { state = s; }
  TFormBorderStyle BorderStyle() const override { return border; }
  void SetBorderStyle(TFormBorderStyle b) override { border = b; }
  int ScreenWidth() const override { return screenW; }
  int ScreenHeight() const override { return screenH; }
  std::vector<TFormRect> MonitorWorkAreas() const override { return {{0, 0, screenW, screenH}}; }

  TFormRect bounds{10, 20, 815, 606};
  int clientW = 799, clientH = 567;
  TFormWindowState state = wsNormal;
  TFormBorderStyle border = bsSizeToolWin;
  int screenW = 1920, screenH = 1080;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const auto f = fuzz::Split(fuzz::AsText(data + 1, size - 1), '\0', 2);

  TFuzzForm form;
  switch (pick & 3) {
    case 1:
      form.clientW = form.clientH = 0;  // not shown yet
      break;
    case 2:
      form.screenW = form.screenH = 0;  // no screen reported
      break;
    case 3:
      form.screenW = 7680;
      form.screenH = 4320;
      form.clientW = -5;
      break;
    default:
      break;
  }
  TFormLoader loader;
  loader.OnLog = nullptr;
  const bool fromCmd = !(pick & 4);
  loader.GetFormPosValue = [&](std::string& v) {
    v = f[0];
    return fromCmd;
  };
  std::string iniBytes = f.size() > 1 ? f[1] : std::string();
  try {
    TMemIniFileRQ ini(&iniBytes);
    loader.LoadFormIniObj(ini, form,
                          lfAllowCommandLinePos | (pick & 8 ? lfCenterFormFirstTime : 0));
    bool changed = false;
    loader.SaveFormIniObj(ini, &form, changed, 0);
  } catch (const EIniFileError&) {
    // Stored placement that does not decode.
  }
  TFormLoaderCustom::ApplyCommandLineGeometry(f[0], form);
  return 0;
}
