// The payment QR code on the display: the decision of the received document, the payload of
// the configured format and the media page kept away while a code shows.
#include "app/display_controller.h"
#include "app/payment/payment_payload.h"
#include "infra/log/app_log.h"

void TDisplayController::ApplyPaymentCode(const TPaymentDocFacts& facts) {
  const TPaymentDecision d = DecidePaymentCode(facts);
  if (d.Action == pcaKeep) return;
  std::string payload;
  std::string amountText;
  const TPaymentSettings& ps = fSettings.Payment;
  if (d.Action == pcaShow && ps.QrFormat != pqfNone) {
    TPaymentPayload built = BuildPaymentPayload(ps, d.AmountCents, d.ReceiptId);
    if (built.Ok()) {
      payload = std::move(built.Text);
      amountText = PaymentAmountDisplayText(d.AmountCents, PaymentCurrency(ps));
    }
  }
  if (payload == fPaymentPayload) return;
  const bool wasShown = PaymentCodeShown();
  fPaymentPayload = std::move(payload);
  if (PaymentCodeShown()) {
    AppLogP(nullptr, 0, "Payment code: " + amountText);
    fView.ShowPaymentCode(fPaymentPayload, PaymentCaption(ps.QrFormat), amountText);
    // The media page gives way at once, not at the next tick.
    if (RT_LastMediaShowTrigger != tsFalse && !fView.IsDesignMode() &&
        !fView.IsSettingsPageActive())
      HideMedia();
  } else {
    AppLogP(nullptr, 0, "Payment code cleared");
    fView.ClearPaymentCode();
  }
  // The item lines take the width beside the code, or all of it again.
  if (wasShown != PaymentCodeShown()) FitLater();
}
