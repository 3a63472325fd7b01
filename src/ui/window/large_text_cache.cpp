#include "ui/window/large_text_cache.h"

#include <QByteArray>
#include <QtGlobal>

void PrepareLargeTextCache() {
  // Room for the largest text of a 4K screen (the total at about 150 px, the band's lines).
  if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE"))
    qputenv("QT_MAX_CACHED_GLYPH_SIZE", QByteArray::number(kLargeTextCachedGlyphSize));
}
