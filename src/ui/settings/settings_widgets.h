#pragma once
// The settings page's small widget makers: fonts by pixel size, glyph icons, number boxes and
// the fingerprint text, apart from the page's own logic.
#include <QFont>
#include <QIcon>
#include <QString>

class QSpinBox;
class QWidget;

QFont PixelFont(const QFont& base, int px, bool bold = false);
// A tool-button icon drawn from one glyph (no icon theme is needed).
QIcon GlyphIcon(const QString& glyph, int size);
// A touch-sized number box (right-aligned, 28 px text) that the wheel does not change.
QSpinBox* NumberBox(QWidget* parent, int min, int max, int value);
// The fingerprint in two lines of 16 pairs, so that it fits the row.
QString BreakFingerprint(const QString& fp);
