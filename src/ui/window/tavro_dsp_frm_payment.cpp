// The payment QR code in the window: the top-right corner of the items area, over the item
// lines (which the controller fits to the width left beside it) or over a plain fill.
#include <algorithm>

#include "ui/payment/payment_qr_widget.h"
#include "ui/sale/sale_view.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

// Large enough to scan from where the customer stands (at least 240 px on a 1080p screen),
// small enough to leave the item lines readable beside it.
constexpr double kCodeShareOfHeight = 0.5;
constexpr double kCodeShareOfWidth = 0.4;
constexpr int kMinCodeSide = 240;
constexpr int kGap = 8;

}  // namespace

void TTavroDspFrm::ShowPaymentCode(const std::string& payload, const std::string& caption,
                                   const std::string& amountText) {
  if (!fPaymentQr->Show(payload, QString::fromStdString(caption),
                        QString::fromStdString(amountText)))
    return;
  PlacePaymentCode();
}

void TTavroDspFrm::ClearPaymentCode() {
  fPaymentQr->Clear();
  PlacePaymentCode();
}

bool TTavroDspFrm::PaymentCodeInSaleView() const {
  return fSaleView && fPaymentQr && fSaleView->PaymentPanel() == fPaymentQr;
}

// Beside the sale view's total while a sale is shown; otherwise in the items area's corner.
void TTavroDspFrm::PlacePaymentCode() {
  if (!fPaymentQr) return;
  if (fSaleView && !fSaleView->isHidden() && fPaymentQr->HasCode()) {
    fSaleView->SetPaymentPanel(fPaymentQr);
    return;
  }
  if (PaymentCodeInSaleView()) {
    fSaleView->SetPaymentPanel(nullptr);  // hands it back hidden and without a parent
    fPaymentQr->setParent(rctnglmulti);
  }
  LayoutPaymentCode();
}

void TTavroDspFrm::LayoutPaymentCode() {
  if (!fPaymentQr || !fPaymentQr->HasCode() || PaymentCodeInSaleView()) return;
  const QRect items = rctnglItems->geometry();
  const int wanted = static_cast<int>(
      std::min(items.height() * kCodeShareOfHeight, items.width() * kCodeShareOfWidth));
  const int side =
      std::min(std::max(wanted, kMinCodeSide), std::min(items.width(), items.height()));
  QSize size = fPaymentQr->SizeForCodeSide(side);
  size = size.boundedTo(items.size());
  fPaymentQr->setGeometry(items.right() + 1 - size.width(), items.top(), size.width(),
                          size.height());
  fPaymentQr->show();
  fPaymentQr->raise();
}

int TTavroDspFrm::PaymentCodeReservedWidth() const {
  if (!fPaymentQr || !fPaymentQr->HasCode() || PaymentCodeInSaleView()) return 0;
  return fPaymentQr->width() + kGap;
}
