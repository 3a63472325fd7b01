#pragma once
// The display's language: our own texts (translations built into the program) and Qt's own
// texts (the standard buttons "Ano", "Ne", "OK" of message boxes and dialogs), in one place.
#include <QString>

class QCoreApplication;
class QTranslator;

// Installs Qt's translations for `language` ("cs") on `app`, replacing the ones installed
// before. False (logged) when they are not installed on this computer; the standard texts
// then stay English, which the display's own boxes cover by setting their button texts.
bool LoadQtTranslations(QCoreApplication& app, const QString& language = QStringLiteral("cs"));

// Switches every text to `language` (cs, en, de, sk, pl): our translation (none for Czech,
// the source language), Qt's, the translator of the layers without Qt (TavTr) and the
// application display name (the title of every box). Texts already shown stay as they are.
// False when our translation for a language other than Czech is missing.
bool SetDisplayLanguage(QCoreApplication& app, const QString& language);

// Installs `translator` in front of every other one and routes TavTr through Qt (tests use it
// for a translator that marks every text).
void InstallDisplayTranslator(QTranslator* translator);
