#pragma once
// A payment QR code for the customer: the code, black on white whatever the colour preset,
// with its caption and the amount under it. Modules are whole pixels (a scaled code blurs
// and bank apps misread it), with the quiet zone of four modules the readers need.
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

inline constexpr int kQrQuietModules = 4;
inline constexpr int kQrMinModulePixels = 4;

class TPaymentQrWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TPaymentQrWidget(QWidget* parent = nullptr);

  // Encodes the payload (error correction level M) and shows it; false (and the widget
  // cleared) when the payload does not fit a QR code.
  bool Show(const std::string& payload, const QString& caption, const QString& amountText);
  void Clear();
  bool HasCode() const { return fModules > 0; }

  // Places the panel for a code side of at most `maxCodeSide` pixels (quiet zone included);
  // returns the panel's size. Never below four pixels per module.
  QSize SizeForCodeSide(int maxCodeSide) const;
  // Pixels per module at the widget's size.
  int ModulePixels() const;
  int Modules() const { return fModules; }
  // The code's square (quiet zone included) inside the widget.
  QRect CodeRect() const;
  const QString& Caption() const { return fCaption; }
  const QString& AmountText() const { return fAmount; }

  // Whole pixels per module for a code of `modules` (quiet zone excluded) in `side` pixels.
  static int ModulePixelsFor(int modules, int side);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int PixelsFor(QSize size) const;
  int TextHeight(int px) const;
  QFont CaptionFont(int px) const;
  QFont AmountFont(int px) const;

  QImage fCode;  // one pixel per module, quiet zone included
  int fModules = 0;
  QString fCaption;
  QString fAmount;
};
