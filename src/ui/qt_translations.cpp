/*
 * Switches the running program's language by swapping two installed translators, one for Qt's
 * standard texts and one for the program's own. Each is held in a guarded slot, so the next switch
 * removes and deletes the previous one. SetDisplayLanguage also sets the number style, routes the
 * translation layer without Qt through QCoreApplication::translate and retranslates the
 * application display name. InstallDisplayTranslator does the last two for a caller's translator,
 * without using the slots.
 */
#include "ui/qt_translations.h"

#include "app/sale/sale_format.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "infra/log/app_log.h"
#include "infra/text/translation.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

QPointer<QTranslator> gQtTranslator;
QPointer<QTranslator> gOwnTranslator;

std::string TranslateWithQt(const char* context, const char* source) {
  return QCoreApplication::translate(context, source).toStdString();
}

// Removes and deletes the slot's translator before installing the new one. A null translator only
// empties the slot.
void Replace(QPointer<QTranslator>& slot, QTranslator* translator) {
  if (slot) {
    QCoreApplication::removeTranslator(slot);
    delete slot.data();
  }
  slot = translator;
  if (translator) QCoreApplication::installTranslator(translator);
}

}  // namespace

bool LoadQtTranslations(QCoreApplication& app, const QString& language) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the standard buttons; the dialogs of other modules are not used.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + language, dir)) {
    AppLog(nullptr, 0,
           "Qt translations \"" + language.toStdString() + "\" not found in " + dir.toStdString());
    delete translator;
    Replace(gQtTranslator, nullptr);  // the previous language's buttons would be wrong
    return false;
  }
  Replace(gQtTranslator, translator);
  return true;
}

bool SetDisplayLanguage(QCoreApplication& app, const QString& language) {
  LoadQtTranslations(app, language);
  SetSaleNumberStyle(language.toStdString());  // amounts as the customer reads them
  bool ok = true;
  QTranslator* own = nullptr;
  // Czech is the source language and needs no translator. own stays null, and Replace only removes
  // the previous language's translator.
  if (language != QStringLiteral("cs")) {
    own = new QTranslator(&app);
    if (!own->load(QStringLiteral(":/i18n/tavro_") + language)) {
      AppLog(nullptr, 0, "Translation \"" + language.toStdString() + "\" not found: Czech texts");
      delete own;
      own = nullptr;
      ok = false;
    }
  }
  Replace(gOwnTranslator, own);
  SetTranslator(&TranslateWithQt);
  QGuiApplication::setApplicationDisplayName(
      QCoreApplication::translate("TTavroDspFrm", kWindowCaption));
  return ok;
}

void InstallDisplayTranslator(QTranslator* translator) {
  QCoreApplication::installTranslator(translator);
  SetTranslator(&TranslateWithQt);
  QGuiApplication::setApplicationDisplayName(
      QCoreApplication::translate("TTavroDspFrm", kWindowCaption));
}
