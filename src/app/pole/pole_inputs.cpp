/*
 * Keeps one pole-display emulator per input in step with the settings and routes each read to it.
 * Configure rebuilds an emulator only when its command set or the code page changed, and drops it
 * when the set is none. Feed remembers the input fed last, and Tick and Animating follow that
 * input. The free functions turn a screen into band text and a dimmed colour.
 */
#include "app/pole/pole_inputs.h"

#include <algorithm>

#include "infra/log/app_log.h"
#include "infra/text/code_page.h"

void TPoleInputs::Configure(const TPoleSettings& s) {
  if (fConfigured && s == fSettings) return;
  bool pageChanged = !fConfigured || s.CodePage != fSettings.CodePage;
  auto renew = [&](std::unique_ptr<TPoleEmulator>& e, TPoleEmulation wanted, TPoleEmulation old) {
    if (wanted == pemNone) {
      // fLast is cleared before the emulator it points to is destroyed or replaced, so Tick never
      // reaches a deleted emulator.
      if (fLast == e.get()) fLast = nullptr;
      e.reset();
    } else if (!e || wanted != old || pageChanged) {
      if (fLast == e.get()) fLast = nullptr;
      e = std::make_unique<TPoleEmulator>(wanted, s.CodePage);
    }
  };
  renew(fNetwork, s.NetworkEmulation, fSettings.NetworkEmulation);
  renew(fSerial, s.SerialEmulation, fSettings.SerialEmulation);
  fSettings = s;
  fConfigured = true;
}

TPoleScreen TPoleInputs::Feed(TSource source, std::string_view bytes, int64_t nowMs) {
  TPoleEmulator* e = source == psNetwork ? fNetwork.get() : fSerial.get();
  if (!e) return {};
  TPoleEmulation before = e->ActiveSet();
  e->Feed(bytes, nowMs);
  // Logged once per emulator, on the read that moves it out of pemAuto.
  if (before == pemAuto && e->ActiveSet() != pemAuto)
    AppLog(nullptr, 0,
           std::string("Pole display: the ") + (source == psNetwork ? "network" : "serial") +
               " input speaks " + std::string(PoleEmulationName(e->ActiveSet())));
  fLast = e;
  return e->Screen();
}

std::optional<TPoleScreen> TPoleInputs::Tick(int64_t nowMs) {
  if (!fLast || !fLast->Tick(nowMs)) return std::nullopt;
  return fLast->Screen();
}

std::string TPoleInputs::SerialAsCp1250(std::string_view bytes) const {
  if (fSettings.CodePage == sbcpWindows1250) return std::string(bytes);
  return Utf8ToCp1250(SingleByteToUtf8(fSettings.CodePage, bytes));
}

std::string PoleScreenText(const TPoleScreen& s) {
  if (!s.Lit) return "\r\n";
  return s.Line1 + "\r\n" + s.Line2;
}

int PoleBrightnessPercent(int level) {
  // Level 1 gives 40 and level 4 gives 100; a level outside 1..4 is clamped first.
  return 20 + 20 * std::clamp(level, 1, kPoleMaxBrightness);
}

uint32_t DimmedTextColor(uint32_t argb, int percent) {
  uint32_t alpha = argb >> 24;
  alpha = alpha * static_cast<uint32_t>(std::clamp(percent, 0, 100)) / 100;
  return (alpha << 24) | (argb & 0x00FFFFFF);
}
