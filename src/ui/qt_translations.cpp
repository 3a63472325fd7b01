#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "infra/log/app_log.h"

bool LoadQtTranslations(QCoreApplication& app, const QString& language) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the standard buttons; the dialogs of other modules are not used.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + language, dir)) {
    AppLog(nullptr, 0,
           "Qt translations \"" + language.toStdString() + "\" not found in " + dir.toStdString());
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}
