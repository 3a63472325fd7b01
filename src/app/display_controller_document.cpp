// Display documents on the display: the access check, display lines and item lines.
#include <algorithm>

#include "app/display_controller.h"
#include "app/pole/shown_text.h"
#include "infra/log/app_log.h"
#include "infra/secure/secured_text.h"

// Shows the wrong-code text at most once per kWrongCodeShowIntervalMs, so repeated refusals within
// that window leave the display as it is; 0 means it was never shown.
void TDisplayController::ShowWrongSecurityCode() {
  const int64_t now = fClock();
  // If the clock went back (now before the last showing), the text shows again instead of waiting
  // out a window that no longer fits.
  if (fWrongCodeShownAt != 0 && now >= fWrongCodeShownAt &&
      now - fWrongCodeShownAt < kWrongCodeShowIntervalMs)
    return;
  fWrongCodeShownAt = now;
  ShowDisplayText(TavTr("TDisplayController", kWrongSecurityCodeText));
}

// Returns false only when decoding fails; a decoded error or a payload that is not a document
// still counts as processed and shows the data-error text.
bool TDisplayController::ProcessDisplayDocument(std::string_view payload) {
  TReceivedPayload decoded;
  if (!DecodeDisplayDocument(payload, decoded)) return false;
  ApplyDecodedDocument(decoded);
  return true;
}

void TDisplayController::ApplyDecodedDocument(const TReceivedPayload& payload) {
  try {
    // An exception captured while decoding is rethrown here, so the catch below logs it and shows
    // the data-error text.
    if (payload.Error) std::rethrow_exception(payload.Error);
    if (payload.Kind != TReceivedPayload::rpkDocument) {
      ShowDisplayText(kDisplayDataError);
      return;
    }
    ApplyDocument(payload.Document);
  } catch (const std::exception& e) {
    AppLogException(e, "ProcessDisplayDocument", 0);
    ShowDisplayText(kDisplayDataError);
  }
}

void TDisplayController::ApplyDocument(const TDocumentModel& doc) {
  // With no configured code, every document is refused before its security data is decoded.
  if (fSettings.TD_DataSecurityCode.empty()) {
    ShowDisplayText(TavTr("TDisplayController", kNoSecurityCodeText));
    return;
  }
  // A security block that does not decode gives an empty carried code.
  std::string carried = SecuredTextDecode(doc.SecurityData, fSettings.SecuredTextKey).value_or("");
  if (!AccessCodeAccepted(carried, fSettings.TD_DataSecurityCode, fSettings.ServiceCodes)) {
    ShowWrongSecurityCode();
    return;
  }
  // A document with fewer than two display lines leaves the band unchanged.
  if (!doc.SkipDisplay && doc.DisplayText.size() >= 2) {
    if (doc.DisplayTextLineLen > 0)
      SetDisplayCharsPerLine(ClampDocumentLineLength(doc.DisplayTextLineLen, "display"));
    // Each line cut first: a line of megabytes is never copied whole.
    ShowDisplayText(ShownLines(doc.DisplayText[0]) + "\r\n" + ShownLines(doc.DisplayText[1]));
  }
  std::string items;
  if (doc.ItemLinesMode) {
    int n = std::clamp(fSettings.MultiLinesCount, kMinMultiLinesCount, kMaxMultiLinesCount);
    SetItemsGeometry(ClampDocumentLineLength(doc.ItemLinesLineLen, "item"), n);
    const auto& lines = doc.ItemLines;
    size_t first = lines.size() > static_cast<size_t>(n) ? lines.size() - n : 0;
    for (size_t i = first; i < lines.size(); ++i) {
      if (i > first) items += "\r\n";
      items += ShownLines(lines[i]);
    }
  }
  if (!doc.SkipItemLines) {
    // The rich sale view replaces the item text; otherwise the sale view is dropped and the plain
    // item lines are shown.
    if (fSettings.SaleViewRich && doc.Sale.DataMode && doc.Sale.HasShowableItem()) {
      ShowSale(&doc.Sale);
    } else {
      ShowSale(nullptr);
      ShowItemsText(items);
    }
  }
  // The payment code is applied even when the display lines and the item lines are skipped.
  ApplyPaymentCode(doc.Payment);
}

void TDisplayController::ShowSale(const TSaleDocument* sale) {
  if (!sale) {
    fHasLastSale = false;
    if (!fSaleView) return;
    fSaleView.reset();
  } else {
    // The previous view's highlight index, or -1 when there is no view, is passed to
    // BuildSaleViewModel together with the last sale.
    const int lit = fSaleView ? HighlightSourceIndex(*fSaleView) : -1;
    fSaleView = std::make_shared<const TSaleViewModel>(BuildSaleViewModel(
        *sale, fHasLastSale ? &fLastSale : nullptr, lit, fSettings.CurrencySymbol));
    fLastSale = *sale;
    fHasLastSale = true;
    // The item lines under the sale view are not shown; empty they cost no fitting.
    ShowItemsText("");
  }
  // While view updates are deferred, only the change is marked instead of being handed to fView.
  if (fDeferView)
    fSaleChanged = true;
  else
    fView.SetSaleView(fSaleView);
}
