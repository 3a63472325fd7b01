/*
 * Runs the display window's logic against the TDisplayView interface: received payloads become
 * band text, pole screens or documents, text changes are passed to the view, fonts are fitted to
 * the requested characters per line, and the timer tick hides the corner buttons and steps the
 * media page. View writes go straight through unless a queue drain has called BeginUpdates; then
 * the Show and Set methods only raise change flags, and EndUpdates passes the final state once.
 * DestroyServers stops the servers before freeing the queue they deliver into.
 */
#include "app/display_controller.h"

#include <algorithm>

#include "app/display_servers.h"
#include "app/display_update_queue.h"
#include "app/media/media_page_rule.h"
#include "app/pole/pole_text.h"
#include "app/pole/shown_text.h"
#include "infra/log/app_log.h"
#include "infra/log/log_data.h"

// Wall-clock milliseconds since the Unix epoch, the default reading of fClock.
int64_t SystemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TDisplayController::TDisplayController(TDisplayView& view, TTextMeasurer& measurer,
                                       TMessageBoxService& messages, TDisplaySettings settings)
    : fView(view), fMeasurer(measurer), fMessages(messages), fSettings(std::move(settings)) {}

TDisplayController::~TDisplayController() {
  DestroyServers();
}

void TDisplayController::SetStartupText(std::string_view text) {
  RT_StartupText = NormalizeLineBreaks(text);
  ShowDisplayText(RT_StartupText);
}

// Sets the geometry fields directly, without FitLater, so the view keeps its fonts until the next
// fit.
void TDisplayController::InitLineGeometry() {
  int_charsperl_main = kDefaultCharsPerLineMain;
  int_charsperl_multi = kDefaultCharsPerLineMulti;
  int_linescnt_multi = kDefaultMultiLinesCount;
}

void TDisplayController::ProcessReceivedData(std::string_view payload) {
  TReceivedPayload decoded = DecodeReceivedPayload(payload);
  ApplyReceived(decoded);
}

// The pole settings are configured again for every pole payload, so a changed setting applies to
// the next one; with network emulation the raw bytes go to the emulator at the current clock time.
void TDisplayController::ApplyReceived(TReceivedPayload& payload) {
  if (payload.Kind != TReceivedPayload::rpkPoleText) {
    ApplyDecodedDocument(payload);
    return;
  }
  fPole.Configure(fSettings.Pole);
  if (fPole.NetworkEmulated()) {
    ShowPoleScreen(fPole.Feed(TPoleInputs::psNetwork, payload.Raw, fClock()));
    return;
  }
  // A decoding error kept in the payload is rethrown here, on the thread that applies it; plain
  // pole text is then shown on a band of the default 24 characters.
  if (payload.Error) std::rethrow_exception(payload.Error);
  SetDisplayCharsPerLine(kDefaultCharsPerLineMain);
  ShowDisplayText(payload.PoleText);
}

// The layout is fitted before brightness and texts are passed on, and each flag is cleared before
// its view call.
void TDisplayController::EndUpdates() {
  fDeferView = false;
  if (fFitPending) {
    fFitPending = false;
    FitTextLayout();
  }
  if (fBrightnessChanged) {
    fBrightnessChanged = false;
    fView.SetDisplayBrightness(fDisplayBrightness);
  }
  if (fDisplayChanged) {
    fDisplayChanged = false;
    fView.SetDisplayText(fDisplayText);
  }
  if (fItemsChanged) {
    fItemsChanged = false;
    fView.SetItemsText(fItemsText);
  }
  if (fSaleChanged) {
    fSaleChanged = false;
    fView.SetSaleView(fSaleView);
  }
}

// Brightness goes back to 100 before the text is set, passing through the same deferral as the
// text.
void TDisplayController::ShowDisplayText(std::string_view text) {
  if (fDisplayBrightness != 100) {  // other texts are shown at full brightness
    fDisplayBrightness = 100;
    SetViewBrightness();
  }
  fDisplayText = ShownLines(text);
  if (fDeferView)
    fDisplayChanged = true;
  else
    fView.SetDisplayText(fDisplayText);
  // Only the lines the flood limiter hands back are logged.
  for (const auto& line : fDisplayLogLimit.Offer("Display: " + fDisplayText, LogTickSystem()))
    AppLogP(nullptr, 0, line);
}

void TDisplayController::ShowItemsText(std::string_view text) {
  fItemsText = ShownLines(text);
  if (fDeferView)
    fItemsChanged = true;
  else
    fView.SetItemsText(fItemsText);
  for (const auto& line : fItemsLogLimit.Offer("Items: " + fItemsText, LogTickSystem()))
    AppLogP(nullptr, 0, line);
}

// Zero or negative falls back to 24 and anything above 400 is cut to 400: 0 gives 24, 1000 gives
// 400. An unchanged value skips the refit.
void TDisplayController::SetDisplayCharsPerLine(int n) {
  if (n <= 0) n = kDefaultCharsPerLineMain;
  n = std::min(n, kMaxCharsPerLine);
  if (n == int_charsperl_main) return;
  int_charsperl_main = n;
  FitLater();
}

// Only upper bounds are applied; zero or negative values are stored as given, and FitTextLayout
// then skips the items font.
void TDisplayController::SetItemsGeometry(int chars, int lines) {
  chars = std::min(chars, kMaxCharsPerLine);
  lines = std::min(lines, kMaxMultiLinesCount);
  if (chars == int_charsperl_multi && lines == int_linescnt_multi) return;
  int_charsperl_multi = chars;
  int_linescnt_multi = lines;
  FitLater();
}

void TDisplayController::FitLater() {
  if (fDeferView)
    fFitPending = true;
  else
    FitTextLayout();
}

void TDisplayController::SetViewBrightness() {
  if (fDeferView)
    fBrightnessChanged = true;
  else
    fView.SetDisplayBrightness(fDisplayBrightness);
}

// A font is fitted only while its geometry is positive; otherwise the last measured full-line
// width stays. Each text box is centred: in an 800-wide band a 600-wide line starts at 100, and
// its box is 610 wide.
void TDisplayController::FitTextLayout() {
  TBoxSize displayBox = fView.DisplayBoxSize();
  TBoxSize itemsBox = fView.ItemsBoxSize();
  if (int_charsperl_main > 0) {
    TFontSpec font = fView.DisplayFont();
    font.Size = FitFontSize(fMeasurer, int_charsperl_main, 2, kFitMargin, font, displayBox.Height,
                            displayBox.Width);
    fView.SetDisplayFontSize(font.Size);
    DisplayActualFullLineWidth = FullLineWidth(fMeasurer, font, int_charsperl_main);
  }
  if (int_charsperl_multi > 0 && int_linescnt_multi > 0) {
    TFontSpec font = fView.ItemsFont();
    font.Size = FitFontSize(fMeasurer, int_charsperl_multi, int_linescnt_multi, kFitMargin, font,
                            itemsBox.Height, itemsBox.Width);
    fView.SetItemsFontSize(font.Size);
    ItemsActualFullLineWidth = FullLineWidth(fMeasurer, font, int_charsperl_multi);
  }
  fView.PlaceDisplayText({(displayBox.Width - DisplayActualFullLineWidth) / 2, 0,
                          DisplayActualFullLineWidth + 10, displayBox.Height});
  fView.PlaceItemsText({(itemsBox.Width - ItemsActualFullLineWidth) / 2, 0,
                        ItemsActualFullLineWidth + 10, itemsBox.Height});
}

void TDisplayController::ShowCornerButtons() {
  CornerButtonsVisible = true;
  fView.SetCornerButtonsVisible(true);
  // The buttons hide once fClock passes this deadline, 5000 ms from now.
  btnTDSettingsHideAt = fClock() + kCornerButtonsShowMs;
}

void TDisplayController::HideCornerButtons() {
  btnTDSettingsHideAt = 0;
  CornerButtonsVisible = false;
  fView.SetCornerButtonsVisible(false);
}

// Both limiters first flush the lines they held back. The buttons are hidden only while neither
// design mode nor the settings page covers the window, either when no deadline is set or when it
// has passed.
void TDisplayController::TimerTick() {
  for (const auto& line : fDisplayLogLimit.Flush(LogTickSystem())) AppLogP(nullptr, 0, line);
  for (const auto& line : fItemsLogLimit.Flush(LogTickSystem())) AppLogP(nullptr, 0, line);
  const bool covered = fView.IsDesignMode() || fView.IsSettingsPageActive();
  if (!covered && btnTDSettingsHideAt == 0)
    HideCornerButtons();
  else if (!covered && btnTDSettingsHideAt > 0 && fClock() > btnTDSettingsHideAt)
    HideCornerButtons();
  // A shown sale or payment code counts as a filled items panel: the media page must not
  // cover it.
  const TMediaStep step = MediaPageStep(covered,
                                        fSaleView            ? std::string_view("sale")
                                        : PaymentCodeShown() ? std::string_view(fPaymentPayload)
                                                             : std::string_view(fItemsText),
                                        RT_LastMediaShowTrigger);
  if (step == TMediaStep::msHide) HideMedia();
  if (step == TMediaStep::msShow) ShowMedia();
}

void TDisplayController::ShowMedia() {
  // With a media page the page does the work and its trigger state is copied back.
  if (fMediaPage) {
    fMediaPage->ShowMedia(fSettings);
    RT_LastMediaShowTrigger = fMediaPage->RT_LastMediaShowTrigger;
    return;
  }
  // Without a source the trigger keeps its value, so the next tick tries again.
  if (!fSettings.DisplayTavroDemo && fSettings.TD_TitlePageUrl.empty()) return;
  RT_LastMediaShowTrigger = tsTrue;
  fView.ShowMediaPage();
}

void TDisplayController::HideMedia() {
  if (fMediaPage) {
    fMediaPage->HideMedia();
    RT_LastMediaShowTrigger = fMediaPage->RT_LastMediaShowTrigger;
    return;
  }
  RT_LastMediaShowTrigger = tsFalse;
  fView.HideMediaPage();
}

void TDisplayController::CreateServers(TUiDispatcher& dispatcher, std::string securityFile) {
  // Payloads are decoded on the network loop; each drain of the queue applies them in
  // order and lets the view fit and paint once.
  fUpdates = std::make_unique<TDisplayUpdateQueue>(
      dispatcher,
      [this](TReceivedPayload& payload) {
        // BeginUpdates only raises a flag, so setting it for every payload of a drain keeps the
        // view deferred until EndUpdates.
        BeginUpdates();
        ApplyReceived(payload);
      },
      [this] { EndUpdates(); });
  // The servers are given the queue, which outlives them because DestroyServers frees the queue
  // last.
  fServers = std::make_unique<TDisplayServers>(*fUpdates, std::move(securityFile),
                                               fSettings.DiscoveryPort);
  fServers->SetSerialSink([this](std::string_view bytes) { ProcessSerialData(bytes); });
}

// Null before CreateServers and after DestroyServers.
TPayloadSink* TDisplayController::Payloads() {
  return fUpdates.get();
}

void TDisplayController::RestartServer() {
  // The start-up text is shown first, so a restart replaces what the last document showed; without
  // servers only that happens.
  ShowDisplayText(RT_StartupText);
  if (fServers) fServers->Restart(fSettings, fMessages);
}

void TDisplayController::DelayedStart() {
  try {
    RestartServer();
  } catch (const std::exception& e) {
    // A failed first start must not end the program; the window stays with its start-up text.
    AppLogException(e, "DelayedStart", 0);
  }
}

void TDisplayController::DestroyServers() {
  if (!fServers) return;
  // Servers are stopped before anything is freed so no thread still delivers into the queue, then
  // freed before it.
  fServers->StopAll();
  fServers.reset();
  fUpdates.reset();
}
