/*
 * Lays out and paints a sale for the customer. DoLayout shrinks a base text size until the totals
 * block and the rows fit, and paintEvent only draws the geometry that layout stored in fGeo.
 * Layout reruns on a new model, a resize, a new payment panel and a font change, while new colours
 * only repaint. Text widths and elided names are memoised in hashes keyed by font key and text,
 * and the total's glow is kept as one cached image, so repeated documents and repaints do not
 * shape the same texts again.
 */
#include "ui/sale/sale_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Packed as 0xAARRGGBB: 0x80FF0000 gives red at alpha 128.
QColor ToQColor(TAlphaColor c) {
  return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Labels go through the translator with the window's other texts.
QString Tr(const std::string& s) {
  return QCoreApplication::translate("TSaleView", s.c_str());
}

QFont MakeFont(int px, bool bold = false) {
  // Liberation Sans: compact, and its digits share one width (amounts line up).
  QFont f(QStringLiteral("Liberation Sans"));
  f.setStyleHint(QFont::SansSerif);
  // Never below 8 px, whatever base is passed in.
  f.setPixelSize(std::max(8, px));
  f.setBold(bold);
  return f;
}

// A bound on the remembered texts: a sale of a few hundred rows in two or three layout sizes.
constexpr qsizetype kMaxRememberedTexts = 4096;

// The 0x1F separator keeps the font key and the text apart, so two different pairs cannot join
// into the same key.
QString TextKey(const QFont& font, const QString& text) {
  return font.key() + QChar(0x1F) + text;
}

}  // namespace

TSaleView::TSaleView(QWidget* parent) : QWidget(parent) {
  setObjectName("saleView");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  SetColors({});
}

void TSaleView::SetModel(std::shared_ptr<const TSaleViewModel> model) {
  fModel = std::move(model);
  DoLayout();
  update();
}

void TSaleView::SetColors(const TDisplayColors& colors) {
  fColors = SaleColors(colors);
  update();
}

void TSaleView::SetPaymentPanel(QWidget* panel) {
  if (fPanel == panel) return;
  if (fPanel) {
    fPanel->hide();
    fPanel->setParent(nullptr);
  }
  fPanel = panel;
  if (fPanel) {
    fPanel->setParent(this);
    fPanel->show();
  }
  DoLayout();
  update();
}

// Returns the remembered width or measures once. When the hash reaches kMaxRememberedTexts it is
// emptied whole, not trimmed, so the following lookups measure again.
int TSaleView::Advance(const QFont& font, const QString& text) {
  const QString key = TextKey(font, text);
  if (auto it = fWidths.constFind(key); it != fWidths.constEnd()) return *it;
  if (fWidths.size() >= kMaxRememberedTexts) fWidths.clear();
  const int w = QFontMetrics(font).horizontalAdvance(text);
  fWidths.insert(key, w);
  return w;
}

QString TSaleView::Elided(const QFont& font, const QString& text, int width) {
  // The width is part of the key: the same name elided to another box width is a separate entry.
  const QString key = TextKey(font, text) + QChar(0x1F) + QString::number(width);
  if (auto it = fElided.constFind(key); it != fElided.constEnd()) return *it;
  if (fElided.size() >= kMaxRememberedTexts) fElided.clear();
  QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
  fElided.insert(key, elided);
  return elided;
}

void TSaleView::changeEvent(QEvent* event) {
  // Another font set (installed fonts, the application font) measures differently.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    fWidths.clear();
    fElided.clear();
    DoLayout();
    update();
  }
  QWidget::changeEvent(event);
}

void TSaleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  DoLayout();
}

void TSaleView::DoLayout() {
  fGeo = {};
  // At 1920 x 1080 the start is min(1080/19, 1920/28) = min(56, 68) = 56 px. Each failed try keeps
  // nine tenths (56, 50, 45, ...) down to 10, and if even 10 fails, fGeo is still empty and the
  // forced pass keeps what fits.
  if (!fModel || width() <= 0 || height() <= 0) return;
  // Row text about a twentieth of the height (40 px at 1080p, readable from 2 m), smaller
  // when the totals or the amounts would not fit.
  int base = std::clamp(std::min(height() / 19, width() / 28), 10, 90);
  while (!LayoutWithBase(base, false) && base > 10) base = std::max(10, base * 9 / 10);
  // A window too small for everything still shows what fits at the smallest size.
  if (fGeo.Rows.empty() && fGeo.Texts.empty()) LayoutWithBase(base, true);
  // The panel takes the square reserved for it at the right of the totals block.
  if (fPanel) fPanel->setGeometry(fGeo.Panel);
}

// Builds a local TGeometry and commits it to fGeo only on success. Without force, three checks
// refuse a size: a totals block over six tenths of the height, a totals line or VAT table wider
// than the text column, and a name column under a quarter of the width.
bool TSaleView::LayoutWithBase(int base, bool force) {
  const TSaleViewModel& m = *fModel;
  TGeometry g;
  const int W = width(), H = height();
  const int margin = std::max(4, base / 2);
  const int gap = std::max(6, base / 2);
  g.RowFont = MakeFont(base);
  g.DetailFont = MakeFont(base * 2 / 3);
  g.TotalFont = MakeFont(base * 17 / 10, true);
  g.LineFont = MakeFont(base * 9 / 10);
  g.VatFont = MakeFont(std::max(9, base * 11 / 20));
  const QFontMetrics rowFm(g.RowFont), detFm(g.DetailFont), totFm(g.TotalFont), lineFm(g.LineFont),
      vatFm(g.VatFont);

  // --- totals block, bottom of the area ---
  int textH = totFm.height();
  for (size_t i = 0; i < m.Lines.size(); ++i) textH += lineFm.height();
  // A half-line gap, the header row and one row per rate: with two rates, 0.5 + 3 lines of the VAT
  // font.
  if (!m.Vat.empty())
    textH += vatFm.height() / 2 + vatFm.height() * static_cast<int>(1 + m.Vat.size());
  int blockH = textH + 2 * margin;
  int side = 0;
  // The square is at least four tenths of the height, capped at three tenths of the width. At 1920
  // x 1080 that is max(textH, 432) capped at 576, and the block grows to hold it.
  if (fPanel) {
    // Large enough that the code itself stays scannable from 1-2 m (about 300 px at 1080p)
    // with its amount and caption under it.
    side = std::min(std::max(textH, H * 4 / 10), W * 3 / 10);
    blockH = std::max(blockH, side + 2 * margin);
  }
  if (blockH > H * 6 / 10 && !force) return false;
  g.Totals = QRect(0, H - blockH, W, blockH);
  // The amount column ends a gap left of the panel, so amounts never run under it.
  const int left = margin, right = W - margin - (fPanel ? side + gap : 0);
  const int textW = right - left;
  if (fPanel) g.Panel = QRect(W - margin - side, g.Totals.top() + margin, side, side);

  int y = g.Totals.top() + margin;
  // Puts the label at the left and its amount right-aligned, then moves y down one line. It
  // reports whether indent, label, gap and amount fit in textW, and keeps the texts even when they
  // do not, so a forced layout still shows them.
  auto addLine = [&](const QString& label, const QString& amount, const QFont& labelFont,
                     const QFont& amountFont, int h, int indent) {
    const int aw = Advance(amountFont, amount);
    const int lw = Advance(labelFont, label);
    g.Texts.push_back({label, QRect(left + indent, y, lw, h), labelFont, false});
    g.Texts.push_back({amount, QRect(right - aw, y, aw, h), amountFont, true});
    y += h;
    return indent + lw + gap + aw <= textW;
  };
  // The total goes first, so Texts[0] is its label and Texts[1] its amount. paintEvent relies on
  // that order for the glow and the main text colour.
  bool fits = addLine(Tr(m.TotalLabel), Q(m.Total), MakeFont(base * 11 / 10, true), g.TotalFont,
                      totFm.height(), 0);
  // Sub lines are indented by base and show their label as given; other labels are translated.
  // Calling addLine before testing fits places every line even after one has failed.
  for (const auto& line : m.Lines)
    fits = addLine(line.Sub ? Q(line.Label) : Tr(line.Label), Q(line.Amount), g.LineFont,
                   g.LineFont, lineFm.height(), line.Sub ? base : 0) &&
           fits;
  if (!m.Vat.empty()) {
    // Rate | base | tax, right-aligned columns from the right edge.
    y += vatFm.height() / 2;
    std::vector<std::array<QString, 3>> cells;
    cells.push_back({Tr(kSaleVatLabel), Tr(kSaleVatBaseLabel), Tr(kSaleVatTaxLabel)});
    for (const auto& v : m.Vat) cells.push_back({Q(v.Rate), Q(v.Base), Q(v.Tax)});
    int colW[3] = {0, 0, 0};
    for (const auto& row : cells)
      for (int c = 0; c < 3; ++c)
        colW[c] = std::max(colW[c], Advance(g.VatFont, row[static_cast<size_t>(c)]));
    // Three columns and two gaps of 2 * gap each. With widths 40, 80 and 60 and a gap of 20, the
    // table is 180 + 80 = 260 px.
    const int tableW = colW[0] + colW[1] + colW[2] + 2 * gap * 2;
    if (tableW > textW) fits = false;
    // Right edges: the tax column ends at right, the base column ends 2 * gap left of the tax
    // column, and the rate column ends 2 * gap left of the base column.
    const int colRight[3] = {right - colW[2] - colW[1] - 4 * gap, right - colW[2] - 2 * gap, right};
    for (const auto& row : cells) {
      for (int c = 0; c < 3; ++c) {
        const QString& t = row[static_cast<size_t>(c)];
        const int w = Advance(g.VatFont, t);
        g.Texts.push_back({t, QRect(colRight[c] - w, y, w, vatFm.height()), g.VatFont, true});
      }
      y += vatFm.height();
    }
  }
  if (!fits && !force) return false;

  // --- rows ---
  g.RowsArea = QRect(0, 0, W, g.Totals.top());
  const int rowPad = std::max(2, base / 6);
  int amountW = 0;
  // One width, the widest amount, serves every row, so all name boxes are equally wide and the
  // amounts line up at amountRight.
  for (const auto& r : m.Rows) amountW = std::max(amountW, Advance(g.RowFont, Q(r.Amount)));
  const int amountRight = W - margin;
  const int nameLeft = margin + std::max(3, base / 5) + gap / 2;  // room for the lit row's bar
  const int nameW = amountRight - amountW - gap - nameLeft;
  if (nameW < W / 4 && !force) return false;
  auto rowH = [&](const TSaleViewRow& r) {
    return rowFm.height() + (r.Detail.empty() ? 0 : detFm.height()) + 2 * rowPad;
  };
  const int avail = g.RowsArea.height() - margin / 2;
  const int n = static_cast<int>(m.Rows.size());
  // The window of rows in view: the last rows, moved up only as far as the lit row needs.
  int first = n, used = 0;
  // Walks back from the last row while rows still fit: with avail 300 and rows 60 px high, the
  // last five rows are in view.
  while (first > 0 && used + rowH(m.Rows[static_cast<size_t>(first - 1)]) <= avail) {
    used += rowH(m.Rows[static_cast<size_t>(first - 1)]);
    --first;
  }
  int last = n - 1;
  // When the lit row lies above that window, the window starts at the lit row and takes as many
  // rows below it as fit, so the last rows may drop out of view.
  if (m.HighlightRow >= 0 && m.HighlightRow < first) {
    first = m.HighlightRow;
    used = 0;
    last = first - 1;
    while (last + 1 < n && used + rowH(m.Rows[static_cast<size_t>(last + 1)]) <= avail) {
      used += rowH(m.Rows[static_cast<size_t>(last + 1)]);
      ++last;
    }
  }
  // Few rows sit at the top; a full list ends at the totals.
  y = (first == 0 && last == n - 1) ? margin / 2 : g.RowsArea.bottom() + 1 - used;
  // When even the last row is taller than the space, first stays n and no row is in view.
  for (int i = first; i <= last && i < n; ++i) {
    const TSaleViewRow& r = m.Rows[static_cast<size_t>(i)];
    TRowBox b;
    b.Row = i;
    b.Box = QRect(0, y, W, rowH(r));
    // Subtotal names are elided in bold so that the cut matches the bold text paintEvent draws.
    const QFont nameFont = r.Kind == srkSubtotal ? MakeFont(base, true) : g.RowFont;
    b.Name = QRect(nameLeft, y + rowPad, nameW, rowFm.height());
    b.NameText = Elided(nameFont, Q(r.Name), nameW);
    const QString amount = Q(r.Amount);
    const int aw = Advance(g.RowFont, amount);
    b.Amount = QRect(amountRight - aw, y + rowPad, aw, rowFm.height());
    if (!r.Detail.empty()) {
      b.Detail =
          QRect(nameLeft, y + rowPad + rowFm.height(), amountRight - nameLeft, detFm.height());
      b.DetailText = Elided(g.DetailFont, Q(r.Detail), b.Detail.width());
    }
    // A rule along the top edge of each subtotal row.
    if (r.Kind == srkSubtotal) g.Rules.push_back(y);
    g.Rows.push_back(b);
    y += b.Box.height();
  }
  fGeo = std::move(g);
  return true;
}

void TSaleView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The whole rect is filled because the widget sets WA_OpaquePaintEvent, so Qt does not clear it
  // beforehand.
  p.fillRect(rect(), ToQColor(fColors.Fill));
  if (!fModel) return;
  p.setRenderHint(QPainter::TextAntialiasing);
  const TSaleViewModel& m = *fModel;
  const QColor text = ToQColor(fColors.Text), secondary = ToQColor(fColors.Secondary);
  // Uses the same formula as the room kept for the bar before nameLeft.
  const int bar = std::max(3, fGeo.RowFont.pixelSize() / 5);
  for (const auto& b : fGeo.Rows) {
    const TSaleViewRow& r = m.Rows[static_cast<size_t>(b.Row)];
    if (b.Row == m.HighlightRow) {
      p.fillRect(b.Box, ToQColor(fColors.Highlight));
      p.fillRect(QRect(b.Box.left(), b.Box.top(), bar, b.Box.height()), text);
    }
    QFont nameFont = fGeo.RowFont;
    nameFont.setBold(r.Kind == srkSubtotal);
    nameFont.setItalic(r.Kind == srkDiscount);
    p.setFont(nameFont);
    p.setPen(text);
    p.drawText(b.Name, Qt::AlignLeft | Qt::AlignVCenter, b.NameText);
    p.setFont(fGeo.RowFont);
    // The amount is drawn from the model; its box was sized to this same string.
    p.drawText(b.Amount, Qt::AlignRight | Qt::AlignVCenter, Q(r.Amount));
    if (!b.DetailText.isEmpty()) {
      p.setFont(fGeo.DetailFont);
      p.setPen(secondary);
      p.drawText(b.Detail, Qt::AlignLeft | Qt::AlignVCenter, b.DetailText);
    }
  }
  p.setPen(QPen(ToQColor(fColors.Rule), 1));
  for (int y : fGeo.Rules) p.drawLine(0, y, width(), y);
  // The line above the totals thickens with the text: 1 px up to a 23 px row font, 4 px at 48 px.
  p.setPen(QPen(ToQColor(fColors.Rule), std::max(1, fGeo.RowFont.pixelSize() / 12)));
  p.drawLine(0, fGeo.Totals.top(), width(), fGeo.Totals.top());
  for (size_t i = 0; i < fGeo.Texts.size(); ++i) {
    const TTextBox& t = fGeo.Texts[i];
    p.setFont(t.Font);
    // Only the total's amount glows, and only when the glow colour's alpha byte is non-zero.
    if (i == 1 && (fColors.Glow >> 24) != 0) {
      // The total glows like the item lines: a few soft copies under the text.
      const int d = std::max(1, t.Font.pixelSize() / 30);
      const QImage& glow = GlowImage(t, d);
      p.drawImage(t.Box.topLeft() - QPoint(fGlow.Pad, fGlow.Pad), glow);
    }
    // The total's label and amount, and every text larger than the VAT font, take the main colour;
    // the VAT table takes the secondary one.
    p.setPen(i < 2 || t.Font.pixelSize() > fGeo.VatFont.pixelSize() ? text : secondary);
    p.drawText(t.Box, (t.Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t.Text);
  }
}

const QImage& TSaleView::GlowImage(const TTextBox& total, int offset) {
  const qreal ratio = devicePixelRatioF();
  if (fGlow.Text == total.Text && fGlow.Font == total.Font && fGlow.Size == total.Box.size() &&
      fGlow.Color == fColors.Glow && fGlow.Ratio == ratio && !fGlow.Image.isNull())
    return fGlow.Image;
  // Room around the box for the copies' offsets and for glyphs reaching past their advance.
  const int pad = offset + std::max(2, total.Font.pixelSize() / 8);
  fGlow = {total.Text, total.Font, total.Box.size(), fColors.Glow, ratio, pad, {}};
  const QSize padded = total.Box.size() + QSize(2 * pad, 2 * pad);
  auto blank = [&] {
    // Sized in device pixels and tagged with the ratio, so the image is drawn at logical size and
    // stays sharp on high-density screens.
    QImage image((QSizeF(padded) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
  };
  // The text once, then its copies from that image: the same pixels as drawing the text at
  // each offset, for one outline fill.
  QImage text = blank();
  {
    QPainter tp(&text);
    tp.setRenderHint(QPainter::TextAntialiasing);
    QColor glow = ToQColor(fColors.Glow);
    // Each copy carries a third of the glow colour's alpha; where the copies overlap, they build
    // it back up.
    glow.setAlpha(glow.alpha() / 3);
    tp.setPen(glow);
    tp.setFont(total.Font);
    tp.drawText(QRect(QPoint(pad, pad), total.Box.size()), Qt::AlignRight | Qt::AlignVCenter,
                total.Text);
  }
  fGlow.Image = blank();
  QPainter gp(&fGlow.Image);
  // The eight neighbours at distance offset, with the centre skipped; paintEvent draws the text
  // itself over the glow.
  for (int dx = -offset; dx <= offset; dx += offset)
    for (int dy = -offset; dy <= offset; dy += offset)
      if (dx || dy) gp.drawImage(QPoint(dx, dy), text);
  return fGlow.Image;
}
