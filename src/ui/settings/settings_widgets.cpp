/*
 * Makes the settings page's small pieces: a font copy at a pixel size, an icon painted from one
 * glyph, a touch-sized spin box and a fingerprint broken in two lines.
 */
#include "ui/settings/settings_widgets.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

QFont PixelFont(const QFont& base, int px, bool bold) {
  QFont f = base;
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

QIcon GlyphIcon(const QString& glyph, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f;
  f.setPixelSize(size * 3 / 4);
  p.setFont(f);
  p.setPen(QColor(0x30, 0x30, 0x30));
  p.drawText(pm.rect(), Qt::AlignCenter, glyph);
  return QIcon(pm);
}

QSpinBox* NumberBox(QWidget* parent, int min, int max, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(min, max);
  box->setValue(value);
  box->setFont(PixelFont(box->font(), 28));
  box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  box->setMinimumWidth(150);
  box->setFixedHeight(44);
  box->setFocusPolicy(Qt::StrongFocus);  // not by the wheel
  return box;
}

QString BreakFingerprint(const QString& fp) {
  // Only a 95-character text with 31 colons (32 pairs) is split; left(48) keeps pairs 1–16 with
  // the colon after pair 16, and pair 17 starts line two.
  if (fp.size() != 95 || fp.count(':') != 31) return fp;
  return fp.left(48) + "\n" + fp.mid(48);
}
