#pragma once
// The sale drawn for the customer over the items area: rows with names and amounts, the lit
// row kept in view, and the totals block (total to pay, payments, change, VAT) always inside.
// Only lays out and paints the model's finished texts.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/sale/sale_colors.h"
#include "app/sale/sale_view_model.h"
#include "app/settings/display_settings.h"

class TSaleView : public QWidget {
  Q_OBJECT
 public:
  explicit TSaleView(QWidget* parent = nullptr);

  void SetModel(std::shared_ptr<const TSaleViewModel> model);
  const std::shared_ptr<const TSaleViewModel>& Model() const { return fModel; }
  void SetColors(const TDisplayColors& colors);
  const TSaleColors& Colors() const { return fColors; }
  // A panel (the payment QR code) beside the totals, kept inside the area with them. The view
  // becomes its parent; null or another panel hands the old one back hidden and unparented.
  void SetPaymentPanel(QWidget* panel);
  QWidget* PaymentPanel() const { return fPanel; }

  // Where everything went at the last layout, in the view's coordinates (tests and paint).
  struct TRowBox {
    int Row = 0;  // index into the model's rows
    QRect Box, Name, Detail, Amount;
    QString NameText, DetailText;  // elided to their boxes
  };
  struct TTextBox {
    QString Text;
    QRect Box;
    QFont Font;
    bool Right = false;
  };
  struct TGeometry {
    QFont RowFont, DetailFont, TotalFont, LineFont, VatFont;
    std::vector<TRowBox> Rows;  // the rows in view, top to bottom
    QRect RowsArea, Totals, Panel;
    std::vector<TTextBox> Texts;  // every text of the totals block
    std::vector<int> Rules;       // y of separator lines in the rows area
  };
  const TGeometry& Geometry() const { return fGeo; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void DoLayout();
  // False when the texts do not fit at this size (unless forced).
  bool LayoutWithBase(int base, bool force);

  // Text widths and elided names, kept between documents: the next document repeats most
  // texts (the goods already scanned, their amounts), and shaping them again for every
  // layout was most of the cost of applying one. Keyed by the font's key; dropped when the
  // fonts change and when it grows past a bound.
  int Advance(const QFont& font, const QString& text);
  QString Elided(const QFont& font, const QString& text, int width);
  QHash<QString, int> fWidths;
  QHash<QString, QString> fElided;

  // The total's glow as one image, drawn again only when the text, font, size, colour or
  // pixel ratio changes: text this large is filled from outlines, and eight copies per paint cost
  // more than the rest of the view.
  const QImage& GlowImage(const TTextBox& total, int offset);
  struct TGlowCache {
    QString Text;
    QFont Font;
    QSize Size;
    TAlphaColor Color = 0;
    qreal Ratio = 0;
    int Pad = 0;  // the image's margin around the total's box
    QImage Image;
  } fGlow;

  std::shared_ptr<const TSaleViewModel> fModel;
  TSaleColors fColors;
  QPointer<QWidget> fPanel;
  TGeometry fGeo;
};
