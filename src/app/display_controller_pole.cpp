// The display band fed by the pole-display inputs (serial port, emulated network text).
#include "app/display_controller.h"
#include "app/pole/pole_text.h"

void TDisplayController::ProcessSerialData(std::string_view bytes) {
  fPole.Configure(fSettings.Pole);
  if (fPole.SerialEmulated()) {
    ShowPoleScreen(fPole.Feed(TPoleInputs::psSerial, bytes, fClock()));
    return;
  }
  SetDisplayCharsPerLine(kDefaultCharsPerLineMain);
  ShowDisplayText(PoleTextDisplayText(DecodePoleText(fPole.SerialAsCp1250(bytes))));
}

void TDisplayController::PoleTick() {
  // Only while the band still shows the pole display: a document or a restart takes it over.
  if (auto screen = fPole.Tick(fClock()); screen && fDisplayText == fPoleText)
    ShowPoleScreen(*screen);
  fView.SetPoleTicking(fPole.Animating());
}

void TDisplayController::ShowPoleScreen(const TPoleScreen& screen) {
  SetDisplayCharsPerLine(kPoleColumns);
  ShowDisplayText(PoleScreenText(screen));
  fPoleText = fDisplayText;
  fView.SetPoleTicking(fPole.Animating());
  if (int percent = PoleBrightnessPercent(screen.Brightness); percent != fDisplayBrightness) {
    fDisplayBrightness = percent;
    SetViewBrightness();
  }
}
