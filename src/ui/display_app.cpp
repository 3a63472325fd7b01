#include "ui/display_app.h"

#include <QApplication>
#include <string>
#include <utility>

#include "app/settings/settings_store.h"
#include "infra/app_startup.h"
#include "infra/files/app_paths.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "ui/qt_translations.h"
#include "ui/window/signal_close.h"

TDisplayApp::TDisplayApp(TTavroDspFrmOptions options) {
  StartRoutines();
  // Before the window exists: its texts, the band's start-up text and every box use it.
  if (options.UseSettingsFile) {
    const std::string file =
        options.SettingsFile.empty() ? SettingsFileName() : options.SettingsFile;
    SetDisplayLanguage(*QCoreApplication::instance(),
                       QString::fromStdString(ReadSettingsLanguage(file)));
  }
  fWindow = std::make_unique<TTavroDspFrm>(TDisplaySettings{}, std::move(options));
  // SIGTERM, SIGINT and SIGHUP close the window like its close button: settings saved,
  // servers stopped; the shutdown routine follows here.
  fSignalClose = std::make_unique<TSignalClose>(fWindow.get());
}

TDisplayApp::~TDisplayApp() {
  fSignalClose.reset();
  fWindow.reset();  // saves the settings and stops the servers if no close did yet
  try {
    AppShutdown();
  } catch (...) {
    // Shutdown errors are dropped: the program ends either way.
  }
}

int TDisplayApp::Run() {
  fWindow->show();
  return QApplication::exec();
}

void TDisplayApp::StartRoutines() {
  // Folders, number format, error tables and the log, before the window reads anything.
  AppStartup();
  AppStartupLogFolders();  // first lines of the log: where this run keeps its files
  ForceDir(LocalDataDir(), false);
  ForceDir(SettingsDir(), false);
  ReportUnwritableFolders();
}

void TDisplayApp::ReportUnwritableFolders() {
  // Said once at start: otherwise settings are silently not saved and the log stays empty.
  const std::pair<const char*, std::string> folders[] = {{"settings", SettingsDir()},
                                                         {"log", LogDir()}};
  for (const auto& [what, dir] : folders) {
    const std::string reason = FolderNotWritableReason(dir);
    if (reason.empty()) continue;
    const std::string line =
        std::string("The ") + what + " folder cannot be written (" + reason + ")";
    AppLog(nullptr, 0, line);
    WriteStderrLine(AppExeBaseName(), line);
  }
}
