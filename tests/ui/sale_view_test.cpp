// The sale view at the screen sizes a shop uses: nothing the customer needs is cut off or
// covered, the newest row is in view, and every colour preset stays readable.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "app/sale/sale_colors.h"
#include "app/sale/sale_view_model.h"
#include "app/settings/color_presets.h"
#include "ui/sale/sale_view.h"

namespace {

const std::string kNb = "\xC2\xA0";

// A sale of `count` goods rows (every third with a quantity), a discount, a subtotal, a
// payment, change and two VAT rates; one name is 60 characters long.
std::shared_ptr<const TSaleViewModel> SaleOf(int count) {
  TSaleDocument doc;
  doc.DataMode = true;
  for (int i = 0; i < count; ++i) {
    TSaleItem item;
    item.SourceIndex = i;
    item.Id = std::to_string(i);
    item.Name = i == 1 ? std::string(60, 'W') : "Zboží číslo " + std::to_string(i);
    item.Count = {true, i % 3 == 0 ? 12.0 : 1.0, i % 3 == 0 ? "12" : "1"};
    item.Price = {true, 1234.5, "1" + kNb + "234,50"};
    item.Amount = {true, 0, i % 3 == 0 ? "14" + kNb + "814,00" : "1" + kNb + "234,50"};
    if (i == 2) item.Kind = srkDiscount, item.Amount.Text = "-123" + kNb + "456,70";
    if (i == 4) item.Kind = srkSubtotal;
    doc.Items.push_back(item);
  }
  TSaleItem pay;
  pay.Kind = srkPayment;
  pay.SourceIndex = count;
  pay.Name = "Platební karta";
  pay.Amount = {true, 0, "1" + kNb + "000" + kNb + "000,00"};
  doc.Items.push_back(pay);
  doc.Total = "987" + kNb + "654,32";
  doc.Paid = "1" + kNb + "000" + kNb + "000,00";
  doc.Change = "12" + kNb + "345,68";
  doc.Vat = {{"21", "816" + kNb + "243,25", "171" + kNb + "411,07"}, {"12", "1,00", "0,12"}};
  return std::make_shared<const TSaleViewModel>(BuildSaleViewModel(doc, nullptr, -1, "Kč"));
}

int Advance(const QFont& f, const QString& s) {
  return QFontMetrics(f).horizontalAdvance(s);
}

struct TSizeCase {
  int width, height;  // the items area of an 800×600 and a 1920×1080 window
  int items;
};

class SaleViewSizes : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(SaleViewSizes, EverythingInsideAndReadable) {
  const TSizeCase c = GetParam();
  TSaleView view;
  view.resize(c.width, c.height);
  auto model = SaleOf(c.items);
  view.SetModel(model);
  const auto& g = view.Geometry();
  const QRect area = view.rect();

  // Totals block inside, each text whole and on its own line part.
  ASSERT_TRUE(area.contains(g.Totals)) << "totals outside";
  ASSERT_FALSE(g.Texts.empty());
  for (size_t i = 0; i < g.Texts.size(); ++i) {
    const auto& t = g.Texts[i];
    EXPECT_TRUE(g.Totals.contains(t.Box)) << t.Text.toStdString();
    EXPECT_LE(Advance(t.Font, t.Text), t.Box.width()) << t.Text.toStdString();
    for (size_t j = i + 1; j < g.Texts.size(); ++j)
      EXPECT_FALSE(t.Box.intersects(g.Texts[j].Box))
          << t.Text.toStdString() << " / " << g.Texts[j].Text.toStdString();
  }
  EXPECT_EQ(g.Texts[1].Text.toStdString(), model->Total);
  EXPECT_GE(g.TotalFont.pixelSize(), g.RowFont.pixelSize() * 3 / 2);  // the largest text

  // Rows: between the top and the totals, amounts whole and right-aligned to one edge, names
  // never reaching into them.
  ASSERT_FALSE(g.Rows.empty());
  const int right = g.Rows.front().Amount.right();
  for (const auto& r : g.Rows) {
    const auto& row = model->Rows[static_cast<size_t>(r.Row)];
    EXPECT_GE(r.Box.top(), 0);
    EXPECT_LE(r.Box.bottom(), g.Totals.top());
    EXPECT_EQ(r.Amount.right(), right) << row.Name;
    EXPECT_LT(r.Amount.right(), c.width);
    EXPECT_LE(Advance(g.RowFont, QString::fromStdString(row.Amount)), r.Amount.width());
    EXPECT_LT(r.Name.right(), r.Amount.left()) << row.Name;
    EXPECT_LE(Advance(g.RowFont, r.NameText), r.Name.width() + 1) << row.Name;
    if (!r.Detail.isEmpty()) {
      EXPECT_LE(Advance(g.DetailFont, r.DetailText), r.Detail.width());
    }
    if (row.Name.size() == 60 &&
        Advance(g.RowFont, QString::fromStdString(row.Name)) > r.Name.width()) {
      EXPECT_TRUE(r.NameText.endsWith(QChar(0x2026))) << "long name elided with an ellipsis";
    }
  }
  // The newest row is lit and in view; a short sale shows all its rows.
  EXPECT_EQ(model->HighlightRow, static_cast<int>(model->Rows.size()) - 1);
  EXPECT_EQ(g.Rows.back().Row, model->HighlightRow);
  if (c.items <= 3) {
    EXPECT_EQ(g.Rows.size(), model->Rows.size());
  }
  // Rows large enough to read from a couple of metres (the area's own scale).
  EXPECT_GE(g.RowFont.pixelSize(), std::min(c.height / 24, 40)) << "row text too small";
}

INSTANTIATE_TEST_SUITE_P(Screens, SaleViewSizes,
                         ::testing::Values(TSizeCase{800, 471, 3}, TSizeCase{800, 471, 15},
                                           TSizeCase{800, 471, 60}, TSizeCase{1920, 951, 3},
                                           TSizeCase{1920, 951, 15}, TSizeCase{1920, 951, 60}));

TEST(SaleView, LitRowAboveTheLastRowsIsScrolledIntoView) {
  TSaleView view;
  view.resize(800, 471);
  auto base = SaleOf(60);
  auto lit = std::make_shared<TSaleViewModel>(*base);
  lit->HighlightRow = 5;
  view.SetModel(lit);
  const auto& rows = view.Geometry().Rows;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().Row, 5);
}

TEST(SaleView, PaymentPanelBesideTheTotals) {
  for (QSize size : {QSize(800, 471), QSize(1920, 951)}) {
    TSaleView view;
    view.resize(size);
    view.SetModel(SaleOf(15));
    auto* panel = new QWidget;
    view.SetPaymentPanel(panel);
    const auto& g = view.Geometry();
    EXPECT_EQ(panel->parentWidget(), &view);
    EXPECT_EQ(panel->geometry(), g.Panel);
    EXPECT_TRUE(g.Totals.contains(g.Panel));
    EXPECT_GE(g.Panel.width(), 100) << "room for a scannable code";
    for (const auto& t : g.Texts) EXPECT_FALSE(t.Box.intersects(g.Panel)) << t.Text.toStdString();
    view.SetPaymentPanel(nullptr);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_TRUE(view.Geometry().Panel.isNull());
    delete panel;
  }
}

QImage Shot(QWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TDisplayColors GlowColors(TAlphaColor glow) {
  TDisplayColors c;
  c.ItemsFontGlowColor = glow;
  return c;
}

// The total's glow and the measured texts are kept between paints: after each change the view
// must look exactly like a view that never showed anything else.
TEST(SaleView, TotalGlowFollowsEveryChange) {
  auto other = std::make_shared<TSaleViewModel>(*SaleOf(15));
  // As wide as the first total (digits share one width): only the text differs.
  other->Total.replace(other->Total.find("987"), 3, "123");
  struct TCase {
    const char* what;
    std::shared_ptr<const TSaleViewModel> model;
    TAlphaColor glow;
    QSize size;
  } cases[] = {
      {"another total", other, 0xFFFF0000, {800, 471}},
      {"another glow colour", SaleOf(15), 0xFF00C000, {800, 471}},
      {"another size (larger total font)", SaleOf(15), 0xFFFF0000, {1920, 951}},
      // Widths and elided names are remembered between documents: new texts and a longer
      // list must be measured as a view that never saw the old ones would.
      {"other rows and amounts", SaleOf(60), 0xFFFF0000, {800, 471}},
      {"other rows at another size", SaleOf(3), 0xFFFF0000, {1920, 951}},
  };
  for (const auto& c : cases) {
    TSaleView shown;
    shown.SetColors(GlowColors(0xFFFF0000));
    shown.resize(800, 471);
    shown.SetModel(SaleOf(15));
    Shot(shown);  // paints, and keeps the glow of the first state
    shown.SetColors(GlowColors(c.glow));
    shown.resize(c.size);
    shown.SetModel(c.model);
    TSaleView fresh;
    fresh.SetColors(GlowColors(c.glow));
    fresh.resize(c.size);
    fresh.SetModel(c.model);
    EXPECT_TRUE(Shot(shown) == Shot(fresh)) << c.what;
  }
  // And there is a glow: without one the total's surroundings differ.
  TSaleView plain, glowing;
  plain.SetColors(GlowColors(0x00FF0000));
  glowing.SetColors(GlowColors(0xFFFF0000));
  for (TSaleView* v : {&plain, &glowing}) {
    v->resize(800, 471);
    v->SetModel(SaleOf(15));
  }
  const QRect total = glowing.Geometry().Texts[1].Box.adjusted(-4, -4, 4, 4);
  EXPECT_FALSE(Shot(plain).copy(total) == Shot(glowing).copy(total));
}

TEST(SaleView, EveryPresetIsReadable) {
  for (int n = 1; n <= kColorPresetCount; ++n) {
    TSaleView view;
    view.SetColors(ColorPreset(n)->Colors);
    const TSaleColors& c = view.Colors();
    EXPECT_GE(ContrastRatio(c.Text, c.Fill), 4.5) << "preset " << n;
    EXPECT_GE(ContrastRatio(c.Text, c.Highlight), 4.5) << "preset " << n;
    EXPECT_GE(ContrastRatio(c.Secondary, c.Fill), 4.5) << "preset " << n;
    EXPECT_GE(ContrastRatio(c.Secondary, c.Highlight), 4.5) << "preset " << n;
  }
  // A colour pair a person may pick by hand (grey on grey) is still made readable.
  TDisplayColors grey;
  grey.ItemsFillColor = 0xFF808080;
  grey.ItemsFontColor = 0xFF909090;
  TSaleView view;
  view.SetColors(grey);
  EXPECT_GE(ContrastRatio(view.Colors().Text, view.Colors().Fill), 4.5);
}

}  // namespace
