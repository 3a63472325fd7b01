#pragma once
// The display window's behaviour without widgets: payload decoding, document handling, text
// layout and font fitting, the one-second tick (corner buttons, media page) and the server
// start. Runs on the user-interface thread only, except for the decoding of received
// payloads, which the transport threads do before they queue the result (TPayloadSink).
// The window (ui/) implements TDisplayView and forwards its events here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/display_view.h"
#include "app/media/media_page.h"
#include "app/message_box.h"
#include "app/pole/pole_inputs.h"
#include "app/pole/shown_text.h"  // kMaxShownLineChars
#include "app/pole/text_fit.h"
#include "app/received_payload.h"
#include "app/sale/sale_view_model.h"
#include "app/settings/display_settings.h"
#include "infra/log/log_flood_limiter.h"
#include "infra/text/translation.h"

class TDisplayServers;
class TDisplayUpdateQueue;
class TPayloadSink;
class TUiDispatcher;

// Milliseconds on a clock the tests can replace; 0 is never a valid reading.
using TClockMs = std::function<int64_t()>;
int64_t SystemClockMs();

inline constexpr int kDefaultCharsPerLineMain = 24;
inline constexpr int kDefaultCharsPerLineMulti = 48;
inline constexpr int kCornerButtonsShowMs = 5000;
// Longest line a document may ask for. A band or panel never shows more than a few hundred
// monospaced characters legibly, and the fitting builds and measures a string of this
// length: a sender's len="2147483647" must not cost gigabytes or freeze the window.
inline constexpr int kMaxCharsPerLine = 400;
// "Chybný bezp. kód" is shown at most this often: a flood of wrong codes (the sender of a
// datagram is easy to forge) must not keep the band busy.
inline constexpr int64_t kWrongCodeShowIntervalMs = 1000;

// Display band texts of document failures.
inline constexpr const char* kDisplayDataError = "DISPLAY_DATA_ERROR";
inline constexpr const char* kNoSecurityCodeText =
    TAV_TRANSLATE_NOOP("TDisplayController", "Není vyplněn \r\nbezp. kód serveru");
inline constexpr const char* kWrongSecurityCodeText =
    TAV_TRANSLATE_NOOP("TDisplayController", "Chybný bezp. kód");

// The carried code (already decoded) against the configured one and the comma-separated
// service codes, without regard to ASCII letter case. An empty configured code is refused
// before this check.
bool AccessCodeAccepted(std::string_view carried, std::string_view configured,
                        std::string_view serviceCodes);

class TDisplayController {
 public:
  TDisplayController(TDisplayView& view, TTextMeasurer& measurer, TMessageBoxService& messages,
                     TDisplaySettings settings = {});
  virtual ~TDisplayController();
  TDisplayController(const TDisplayController&) = delete;
  TDisplayController& operator=(const TDisplayController&) = delete;

  TDisplaySettings& Settings() { return fSettings; }
  const TDisplaySettings& Settings() const { return fSettings; }
  void SetClock(TClockMs clock) { fClock = std::move(clock); }

  // --- start-up text and line geometry ---
  // Normalises the text's line breaks, shows it and keeps it as RT_StartupText.
  void SetStartupText(std::string_view text);
  // 24 / 48 / 15 characters and lines (the band height is the window's).
  void InitLineGeometry();

  // --- decoding ---
  void ProcessReceivedData(std::string_view payload);
  // False only when the payload's text is not an XML document (pole text follows).
  bool ProcessDisplayDocument(std::string_view payload);
  // Applies a payload decoded elsewhere (DecodeReceivedPayload), as ProcessReceivedData.
  void ApplyReceived(TReceivedPayload& payload);

  // --- pole-display inputs ---
  // One read from the serial port.
  void ProcessSerialData(std::string_view bytes);
  // Moves scrolling, blinking and the self-test of the pole display on (a short UI timer).
  void PoleTick();

  // --- text layout ---
  void ShowDisplayText(std::string_view text);
  void ShowItemsText(std::string_view text);
  void SetDisplayCharsPerLine(int n);
  void SetItemsGeometry(int chars, int lines);
  void FitTextLayout();
  const std::string& DisplayText() const { return fDisplayText; }
  const std::string& ItemsText() const { return fItemsText; }
  // The sale on screen (null: the item lines are), with the SaleView=rich setting.
  const std::shared_ptr<const TSaleViewModel>& SaleView() const { return fSaleView; }

  // --- payment QR code ---
  // Shows, keeps or clears the code after an accepted document.
  void ApplyPaymentCode(const TPaymentDocFacts& facts);
  bool PaymentCodeShown() const { return !fPaymentPayload.empty(); }
  const std::string& PaymentPayload() const { return fPaymentPayload; }

  // --- corner buttons, timer, media ---
  void ShowCornerButtons();
  void HideCornerButtons();
  void TimerTick();  // tmr1Timer
  // Without a media page these only keep the trigger state and call the view's hooks;
  // with one (SetMediaPage) they run its page logic.
  virtual void ShowMedia();
  virtual void HideMedia();
  void SetMediaPage(TMediaPage* page) { fMediaPage = page; }

  // --- servers ---
  // Creates the four network components; payloads from server threads reach the user-
  // interface thread through `dispatcher`. `securityFile` is the HTTP server's file.
  void CreateServers(TUiDispatcher& dispatcher, std::string securityFile);
  void RestartServer();
  // The first start, shortly after creation; exceptions are dropped.
  void DelayedStart();
  // Stops and frees the servers (FormDestroy).
  void DestroyServers();
  TDisplayServers* Servers() { return fServers.get(); }
  // Where the servers' threads deliver payloads (null before CreateServers).
  TPayloadSink* Payloads();

  // Window fields.
  int64_t btnTDSettingsHideAt = 0;  // clock ms, 0 = none scheduled
  TTriggerState RT_LastMediaShowTrigger = tsNotSet;
  std::string RT_StartupText;
  int int_charsperl_main = kDefaultCharsPerLineMain;
  int int_charsperl_multi = kDefaultCharsPerLineMulti;
  int int_linescnt_multi = kDefaultMultiLinesCount;
  float DisplayActualFullLineWidth = 0;
  float ItemsActualFullLineWidth = 0;
  bool CornerButtonsVisible = false;

 protected:
  TDisplayView& View() { return fView; }

 private:
  void ApplyDecodedDocument(const TReceivedPayload& payload);
  void ApplyDocument(const TDocumentModel& doc);
  void FitLater();
  void SetViewBrightness();
  // While a queue of received payloads is applied, the view is told only the final state.
  void BeginUpdates() { fDeferView = true; }
  void EndUpdates();
  void ShowWrongSecurityCode();
  void ShowPoleScreen(const TPoleScreen& screen);
  // Shows the document's sale in the items area, or hides the sale view (null).
  void ShowSale(const TSaleDocument* sale);

  TDisplayView& fView;
  TTextMeasurer& fMeasurer;
  TMessageBoxService& fMessages;
  TDisplaySettings fSettings;
  TClockMs fClock = SystemClockMs;
  std::string fDisplayText;
  TLogFloodLimiter fDisplayLogLimit{"Display: "};
  TLogFloodLimiter fItemsLogLimit{"Items: "};  // a flood of texts must not fill the disk
  std::string fItemsText;
  // Declared before the servers: their threads deliver into it until they are stopped.
  std::unique_ptr<TDisplayUpdateQueue> fUpdates;
  std::unique_ptr<TDisplayServers> fServers;
  TMediaPage* fMediaPage = nullptr;
  int64_t fWrongCodeShownAt = 0;
  TPoleInputs fPole;
  std::string fPoleText;         // the band text the pole inputs showed last
  int fDisplayBrightness = 100;  // percent
  // What changed while the view was deferred (BeginUpdates).
  bool fDeferView = false;
  bool fDisplayChanged = false;
  bool fItemsChanged = false;
  bool fBrightnessChanged = false;
  bool fFitPending = false;
  bool fSaleChanged = false;
  std::shared_ptr<const TSaleViewModel> fSaleView;
  TSaleDocument fLastSale;  // the sale applied last, for the changed-row highlight
  bool fHasLastSale = false;
  std::string fPaymentPayload;  // the code shown; empty = none
};

// A line length taken from a document, limited to what a screen can show (logged when cut).
int ClampDocumentLineLength(int32_t len, const char* what);
