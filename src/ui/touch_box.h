#pragma once
// Questions and message boxes made for a finger and a reader a metre or two away: buttons
// at least 48 px high, text as large as the settings page's rows, the box centred over the
// display window.
class QMessageBox;
class QWidget;

inline constexpr int kTouchButtonHeight = 48;
inline constexpr int kTouchButtonWidth = 120;
inline constexpr int kTouchTextPx = 20;

void MakeTouchBox(QMessageBox* box);
// Centres `box` over the window of `over` (no-op without one).
void CentreOver(QWidget* box, QWidget* over);
