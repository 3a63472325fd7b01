#pragma once
// Finger scrolling for a list or a page: a drag moves it with momentum, while a tap on a row,
// field, switch or button reaches it at once (no press delay).
class QAbstractScrollArea;

void EnableKineticScroll(QAbstractScrollArea* area);
