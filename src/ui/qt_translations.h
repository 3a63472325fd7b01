#pragma once
// Qt's own texts (the standard buttons "Ano", "Ne", "OK", "Zrušit" of message boxes and
// dialogs) in the display's language. One place, so that a language setting can pass
// another language later.
#include <QString>

class QCoreApplication;

// Installs Qt's translations for `language` ("cs") on `app`. False (logged) when they are
// not installed on this computer; the standard texts then stay English, which the display's
// own boxes cover by setting their button texts themselves.
bool LoadQtTranslations(QCoreApplication& app, const QString& language = QStringLiteral("cs"));
