#include "ui/payment/payment_qr_widget.h"

#include <QPainter>
#include <algorithm>
#include <qrcodegen.hpp>

#include "infra/log/app_log.h"

namespace {

constexpr int kPadding = 8;  // white margin around the texts

}  // namespace

TPaymentQrWidget::TPaymentQrWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("paymentQr");
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

int TPaymentQrWidget::ModulePixelsFor(int modules, int side) {
  if (modules <= 0) return kQrMinModulePixels;
  return std::max(kQrMinModulePixels, side / (modules + 2 * kQrQuietModules));
}

bool TPaymentQrWidget::Show(const std::string& payload, const QString& caption,
                            const QString& amountText) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  try {
    // No ECI marker: UTF-8 text in byte mode is what the EPC guidelines ask for, common
    // readers take it as UTF-8, and some bank apps' readers stumble over an ECI segment.
    const std::vector<QrSegment> segs = QrSegment::makeSegments(payload.c_str());
    // Level M exactly: a raised level would only make the modules smaller.
    const QrCode qr = QrCode::encodeSegments(segs, QrCode::Ecc::MEDIUM, 1, 40, -1, false);
    const int n = qr.getSize();
    const int side = n + 2 * kQrQuietModules;
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        if (qr.getModule(x, y))
          img.setPixel(x + kQrQuietModules, y + kQrQuietModules, qRgb(0, 0, 0));
    fCode = std::move(img);
    fModules = n;
  } catch (const std::exception& e) {
    AppLogException(e, "Payment QR code", 0);
    Clear();
    return false;
  }
  fCaption = caption;
  fAmount = amountText;
  update();
  return true;
}

void TPaymentQrWidget::Clear() {
  fCode = QImage();
  fModules = 0;
  fCaption.clear();
  fAmount.clear();
  hide();
}

// The texts scale with the modules, so a larger code keeps them readable from afar.
QFont TPaymentQrWidget::CaptionFont(int px) const {
  QFont f = font();
  f.setPixelSize(std::max(14, px * 3));
  f.setBold(false);
  return f;
}

QFont TPaymentQrWidget::AmountFont(int px) const {
  QFont f = font();
  f.setPixelSize(std::max(18, px * 4));
  f.setBold(true);
  return f;
}

int TPaymentQrWidget::TextHeight(int px) const {
  if (fCaption.isEmpty() && fAmount.isEmpty()) return 0;
  return QFontMetrics(AmountFont(px)).height() + QFontMetrics(CaptionFont(px)).height() + kPadding;
}

int TPaymentQrWidget::PixelsFor(QSize size) const {
  // The largest whole module size that fits the width and, below it, the texts.
  for (int px = ModulePixelsFor(fModules, size.width()); px > kQrMinModulePixels; --px)
    if (px * (fModules + 2 * kQrQuietModules) + TextHeight(px) <= size.height()) return px;
  return kQrMinModulePixels;
}

int TPaymentQrWidget::ModulePixels() const {
  return PixelsFor(size());
}

QSize TPaymentQrWidget::SizeForCodeSide(int maxCodeSide) const {
  const int px = ModulePixelsFor(fModules, maxCodeSide);
  const int side = px * (fModules + 2 * kQrQuietModules);
  const int textWidth = std::max(QFontMetrics(AmountFont(px)).horizontalAdvance(fAmount),
                                 QFontMetrics(CaptionFont(px)).horizontalAdvance(fCaption)) +
                        2 * kPadding;
  return {std::max(side, textWidth), side + TextHeight(px)};
}

QRect TPaymentQrWidget::CodeRect() const {
  const int side = ModulePixels() * (fModules + 2 * kQrQuietModules);
  return {(width() - side) / 2, 0, side, side};
}

void TPaymentQrWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (fCode.isNull()) return;
  const int px = ModulePixels();
  const QRect code = CodeRect();
  // Nearest-neighbour scaling by a whole factor: every module stays a sharp square.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(code, fCode);
  p.setPen(Qt::black);
  int y = code.bottom() + 1;
  const QFontMetrics am(AmountFont(px));
  p.setFont(AmountFont(px));
  p.drawText(QRect(0, y, width(), am.height()), Qt::AlignHCenter | Qt::AlignVCenter, fAmount);
  y += am.height();
  const QFontMetrics cm(CaptionFont(px));
  p.setFont(CaptionFont(px));
  p.drawText(QRect(0, y, width(), cm.height()), Qt::AlignHCenter | Qt::AlignVCenter, fCaption);
}
