#pragma once
// Call in main() before the QApplication is created (and before any other thread starts: it
// sets an environment variable). Qt draws text taller than 64 px from its outlines on every
// paint, with the fill spread over worker threads the paint then waits for; the customer's
// large texts (the band at full screen, the sale view's total) change with every document, so
// they go through the glyph cache instead: each glyph is rendered once, then copied. A value
// the user set in QT_MAX_CACHED_GLYPH_SIZE still wins.
void PrepareLargeTextCache();

// The largest glyph size (pixels) the glyph cache takes after the call above.
inline constexpr int kLargeTextCachedGlyphSize = 320;
