// The payment QR code as drawn: every module a sharp whole-pixel square matching the encoder,
// black on white whatever the colour preset, large enough on a 1080p screen, and placed in the
// items area's top-right corner with the item lines beside it.
#include "ui/payment/payment_qr_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <memory>
#include <qrcodegen/qrcodegen.hpp>

#include "app/settings/color_presets.h"
#include "common/test_support.h"
#include "document/tavro_display_xml.h"
#include "ui/sale/sale_view.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

// The payment string the code is built from and compared against.
constexpr const char* kSpayd =
    "SPD*1.0*ACC:CZ5855000000001265098001*AM:1234.50*CC:CZK*MSG:UCTENKA 2024000123*X-VS:"
    "2024000123";

// Every module's centre pixel and the quiet zone against the encoder's own modules.
void ExpectModulesMatch(const QImage& img, const QRect& code, const std::string& payload, int px) {
  using qrcodegen::QrCode;
  // Encodes with the settings the drawing must also use: medium error correction, any version from
  // 1 to 40, automatic mask and no raised correction level. Any other settings could give
  // different modules.
  const QrCode qr = QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(payload.c_str()),
                                           QrCode::Ecc::MEDIUM, 1, 40, -1, false);
  const int n = qr.getSize();
  // The drawn area is whole modules, including the quiet zone on both sides. With n = 25 and px =
  // 6 it is 6 * (25 + 2 * kQrQuietModules) pixels wide.
  ASSERT_EQ(code.width(), px * (n + 2 * kQrQuietModules));
  int wrong = 0;
  for (int y = -kQrQuietModules; y < n + kQrQuietModules; ++y) {
    for (int x = -kQrQuietModules; x < n + kQrQuietModules; ++x) {
      // Positions outside 0..n-1 belong to the quiet zone and count as light.
      const bool dark = x >= 0 && y >= 0 && x < n && y < n && qr.getModule(x, y);
      const int left = code.left() + (x + kQrQuietModules) * px;
      const int top = code.top() + (y + kQrQuietModules) * px;
      // Both corners of the module too: whole pixels, nothing blurred at the edges.
      for (QPoint p : {QPoint(left + px / 2, top + px / 2), QPoint(left, top),
                       QPoint(left + px - 1, top + px - 1)}) {
        const QRgb c = img.pixel(p);
        // Counts each sampled pixel that is not pure black for a dark module or pure white for a
        // light one.
        if (c != (dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PaymentQrWidget, DrawsTheEncodersModulesInWholePixels) {
  for (int side : {240, 333, 500}) {
    TPaymentQrWidget w;
    ASSERT_TRUE(w.Show(kSpayd, "QR Platba", QString::fromUtf8("1 234,50 Kč")));
    const QSize size = w.SizeForCodeSide(side);
    w.resize(size);
    const int px = w.ModulePixels();
    EXPECT_GE(px, kQrMinModulePixels);
    // The code may exceed the requested side only when the minimum module size forces it to be
    // larger.
    EXPECT_LE(w.CodeRect().width(), std::max(side, px * (w.Modules() + 8)));
    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ExpectModulesMatch(img, w.CodeRect(), kSpayd, px);
  }
}

TEST(PaymentQrWidget, NeverBelowFourPixelsPerModule) {
  TPaymentQrWidget w;
  ASSERT_TRUE(w.Show(kSpayd, "QR Platba", "1,00"));
  // A 20-pixel side is too small for this code, so the module size stays at the minimum instead of
  // shrinking.
  EXPECT_EQ(TPaymentQrWidget::ModulePixelsFor(w.Modules(), 20), kQrMinModulePixels);
  w.resize(w.SizeForCodeSide(50));
  EXPECT_EQ(w.ModulePixels(), kQrMinModulePixels);
  // A payload beyond any QR code: refused, nothing shown.
  EXPECT_FALSE(w.Show(std::string(5000, 'x'), "QR Platba", "1,00"));
  EXPECT_FALSE(w.HasCode());
  EXPECT_FALSE(w.isVisible());
}

// Builds a document in mode all for a sale of sum. paid sets how much is already paid, and
// fPayDataSet makes it part of the receipt data. A second item of type itJouID carries 2024000123
// as its ID.
std::string SaleDocument(double sum, double paid) {
  TTavroDisplayXml doc;
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmAll;
  c.DisplayLines = {"K ÚHRADĚ", "1234.50"};
  c.ItemLines = {"Káva 2x 617.25          1234.50", "Celkem                  1234.50"};
  c.ItemLineLen = 30;
  FillDisplayDocument(doc, c);
  auto item = std::make_unique<TTDCDspItem>();
  item->ItemID().SetValue("1");
  item->ItemName().SetValue("Káva");
  item->ItemAmount().SetValue(sum);
  doc.DspItemList.Add(std::move(item));
  auto receipt = std::make_unique<TTDCDspItem>();
  receipt->ItemID().SetValue("2024000123");
  receipt->AccItemType = itJouID;
  doc.DspItemList.Add(std::move(receipt));
  doc.DspBonOut.bonsumaex = sum;
  doc.DspBonOut.fPaySuma = paid;
  doc.DspBonOut.fPayDataSet = true;
  return doc.WriteDocument();
}

class PaymentQrWindow : public ::testing::TestWithParam<QSize> {
 protected:
  // Settings give the SPAYD payment format with an account and a message template, and enable the
  // rich sale view only when asked. The window is sized to the test parameter.
  void Create(int preset, bool saleView = false) {
    TDisplaySettings s;
    s.SaleViewRich = saleView;
    s.TD_DataSecurityCode = "123-456";
    s.DiscoveryPort = testsupport::FreeUdpPort();
    s.Payment.QrFormat = pqfSpayd;
    s.Payment.Account = "CZ5855000000001265098001";
    s.Payment.Message = "Uctenka {receipt}";
    TTavroDspFrmOptions o;
    o.DelayedServerStart = false;
    o.MessageBox = &messages;
    frm = std::make_unique<TTavroDspFrm>(s, o);
    frm->ApplyColorPreset(preset);
    frm->resize(GetParam());
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  TRecordingMessageBox messages;
  std::unique_ptr<TTavroDspFrm> frm;
};

TEST_P(PaymentQrWindow, CodeInTheItemsCornerBesideTheLines) {
  Create(1);
  // Nothing is paid yet, so the payment code is shown.
  frm->ProcessReceivedData(SaleDocument(1234.5, 0));
  QApplication::processEvents();
  TPaymentQrWidget* qr = frm->PaymentQr();
  ASSERT_TRUE(qr->isVisible());
  const QRect items = frm->ItemsArea()->rect();
  const QRect panel = qr->geometry();
  EXPECT_TRUE(items.contains(panel)) << panel.x() << "," << panel.y();
  // Within 20 pixels of the right edge and of the top, which places it in the top-right corner.
  EXPECT_LT(items.right() - panel.right(), 20);  // top-right corner
  EXPECT_LT(panel.top(), 20);
  EXPECT_GE(qr->ModulePixels(), kQrMinModulePixels);
  if (GetParam().width() >= 1920) {
    EXPECT_GE(qr->CodeRect().width(), 240);
  }
  // The item lines end left of the code.
  const QRect lines = frm->ItemsLabel()->geometry().translated(
      frm->ItemsLabel()->parentWidget()->mapTo(frm->ItemsArea(), QPoint(0, 0)));
  // The label geometry is mapped into the items area's coordinates so it can be compared with the
  // panel.
  EXPECT_LE(lines.right(), panel.left());
  // The amount uses non-breaking spaces, so it does not wrap.
  EXPECT_EQ(qr->AmountText(), QString::fromUtf8("1\u00A0234,50\u00A0Kč"));
  EXPECT_EQ(qr->Caption(), "QR Platba");
  // Black on white whatever the preset.
  for (int preset = 1; preset <= 5; ++preset) {
    SCOPED_TRACE(preset);
    frm->ApplyColorPreset(preset);
    QApplication::processEvents();
    const QImage img = qr->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compared against the controller's own payload, so the check covers what the window actually
    // encoded.
    ExpectModulesMatch(img, qr->CodeRect(), frm->Controller().PaymentPayload(), qr->ModulePixels());
  }

  // Paying the full amount hides the code.
  frm->ProcessReceivedData(SaleDocument(1234.5, 1234.5));
  QApplication::processEvents();
  EXPECT_FALSE(qr->isVisible());
  // The lines are centred in the whole width again.
  const QRect wide = frm->ItemsLabel()->geometry();
  // Within 8 pixels of the parent's centre, and further right than while the code held the corner.
  EXPECT_NEAR(wide.center().x(), frm->ItemsLabel()->parentWidget()->width() / 2, 8);
  EXPECT_GT(wide.center().x(), lines.center().x() - frm->ItemsLabel()->parentWidget()->x());
}

TEST_P(PaymentQrWindow, CodeBesideTheSaleViewsTotal) {
  Create(1, true);
  frm->ProcessReceivedData(SaleDocument(1234.5, 0));
  QApplication::processEvents();
  TSaleView* sale = frm->SaleView();
  ASSERT_NE(sale, nullptr);
  TPaymentQrWidget* qr = frm->PaymentQr();
  ASSERT_TRUE(qr->isVisible());
  // With the rich sale view, the code becomes the view's payment panel and is placed inside it.
  EXPECT_EQ(sale->PaymentPanel(), qr);
  EXPECT_EQ(qr->parentWidget(), sale);
  EXPECT_TRUE(sale->rect().contains(qr->geometry()));
  EXPECT_GE(qr->ModulePixels(), kQrMinModulePixels);
  if (GetParam().width() >= 1920) {
    EXPECT_GE(qr->CodeRect().width(), 240);
  }
  const QImage img = qr->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ExpectModulesMatch(img, qr->CodeRect(), frm->Controller().PaymentPayload(), qr->ModulePixels());

  // Paid: the code goes, and the sale view gives its panel back.
  frm->ProcessReceivedData(SaleDocument(1234.5, 1234.5));
  QApplication::processEvents();
  EXPECT_FALSE(qr->isVisible());
  EXPECT_EQ(sale->PaymentPanel(), nullptr);
}

// Runs once at 800x600 and once at 1920x1080; only the wide screen must show a code at least 240
// pixels across.
INSTANTIATE_TEST_SUITE_P(Screens, PaymentQrWindow,
                         ::testing::Values(QSize(800, 600), QSize(1920, 1080)));

}  // namespace
