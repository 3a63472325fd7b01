// The display program: the Qt application, the command line and the one window.
#include <unistd.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/graphical_session.h"
#include "app/settings/admin_password_command.h"
#include "app/settings/autostart.h"
#include "app/settings/display_cmd_options.h"
#include "app/settings/screen_choice.h"
#include "app/settings/settings_store.h"
#include "infra/app_startup.h"
#include "infra/cmd_line.h"
#include "infra/files/app_paths.h"
#include "infra/files/install_layout.h"
#include "infra/files/single_instance.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "infra/tavro_version.h"
#include "ui/display_app.h"
#include "ui/qt_translations.h"
#include "ui/window/large_text_cache.h"
#include "ui/window/media_view.h"
#include "ui/window/screen_placement.h"
#include "ui/window/tavro_dsp_frm.h"

namespace {

// The actions that need no window; -1 = go on and start the display.
int RunCommandLineAction(TDisplayAction action, const std::string& programName) {
  std::string message;
  switch (action) {
    case daHelp: {
      const TInstallLayout layout = DetectInstallLayout(AppDir());
      std::fputs(DisplayUsageText(programName, FoldersInUseText(layout, LocationsForLayout(layout)))
                     .c_str(),
                 stdout);
      return 0;
    }
    case daVersion:
      std::puts(DisplayVersionText().c_str());
      return 0;
    case daInstallAutostart:
    case daRemoveAutostart: {
      // The options go into the entry: a bad one would fail every login, so it stops here.
      if (action == daInstallAutostart && !CheckDisplayCmdOptions(CmdLine(), message)) {
        WriteStderrLine("TavroDisplay", message);
        return 2;
      }
      std::string note;
      const std::vector<std::string> args = AutostartRunArgs(CmdLine(), note);
      bool ok = action == daInstallAutostart
                    ? InstallAutostart(XdgConfigHome(), AppExePath(), kTavroVersion, message, args)
                    : RemoveAutostart(XdgConfigHome(), message);
      if (!ok) {
        WriteStderrLine("TavroDisplay", message);
        return 1;
      }
      std::puts(message.c_str());
      if (action == daInstallAutostart && !note.empty()) WriteStderrLine("TavroDisplay", note);
      return 0;
    }
    case daSetAdminPassword: {
      AppSettingsDirEarly();  // the settings folder, made private before the file is written
      const int rc = SetAdminPasswordCommand(AdminPasswordSource(CmdLine()).value_or(""),
                                             SettingsFileName(), std::cin, isatty(0) == 1, message);
      if (rc == 0)
        std::puts(message.c_str());
      else
        WriteStderrLine("TavroDisplay", message);
      return rc;
    }
    default:
      return -1;
  }
}

TGraphicalEnvironment SessionEnvironment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  return {env("DISPLAY"), env("WAYLAND_DISPLAY"), env("QT_QPA_PLATFORM")};
}

std::vector<std::string> ArgsOf(int argc, char* argv[]) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

int main(int argc, char* argv[]) {
  CmdLineInit(argc, argv);
  const TDisplayAction action = DisplayActionFor(CmdLine());
  if (int rc = RunCommandLineAction(action, "TavroDisplay"); rc >= 0) return rc;
  std::string error;
  if (!CheckDisplayCmdOptions(CmdLine(), error)) {
    WriteStderrLine("TavroDisplay", error);
    return 2;
  }
  // Without a graphical session the toolkit would abort with a message that helps nobody.
  if (std::string text =
          MissingGraphicalSessionText(SessionEnvironment(), ArgsOf(argc, argv), "TavroDisplay");
      !text.empty()) {
    std::fputs(text.c_str(), stderr);
    return 1;
  }
  // One copy per settings folder, decided before any window or server exists.
  TSingleInstanceLock instanceLock;
  if (action == daRun) {
    switch (instanceLock.Acquire(AppSettingsDirEarly(), XdgRuntimeDir())) {
      case sirHeld:
        WriteStderrLine("TavroDisplay", instanceLock.Message());
        AppLogLineBeforeStartup(instanceLock.Message());
        return 1;
      case sirNoLock:
        WriteStderrLine("TavroDisplay", "Warning: " + instanceLock.Message());
        break;
      case sirTaken:
        break;
    }
  }
  // The web engine refuses to start as root with its sandbox; it must be told before it
  // starts. Logged once the log exists (the window's start-up sets it up).
  bool rootSandboxOff = geteuid() == 0;
  if (rootSandboxOff) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

  // The web engine's start-up details (some twenty lines each start) would bury the real
  // messages in the journal; the user's QT_LOGGING_RULES or QT_LOGGING_CONF still wins.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  PrepareWebEngine();  // before the QApplication exists
  PrepareLargeTextCache();
  QApplication app(argc, argv);
  QApplication::setApplicationName("TavroDisplay");
  QApplication::setApplicationDisplayName(QString::fromUtf8(kWindowCaption));
  QApplication::setApplicationVersion(kTavroVersion);
  LoadQtTranslations(app);  // "Ano", "Ne", "Zrušit" on the standard buttons
  if (action == daListScreens) {
    std::fputs(ScreenListText(QtScreenInfos(QGuiApplication::screens())).c_str(), stdout);
    return 0;
  }

  // The settings file is read at window creation; -mode, -port, -code and -discport
  // override it for this run only.
  TTavroDspFrmOptions options;
  options.UseSettingsFile = true;
  options.Overrides = ReadDisplayCmdOptions(CmdLine());
  options.Kiosk = true;  // chosen screen, screen kept awake, cursor hiding
  TDisplayApp display(std::move(options));
  if (rootSandboxOff)
    AppLog(nullptr, 0,
           "Warning: running as root, the web engine sandbox is off "
           "(QTWEBENGINE_DISABLE_SANDBOX=1)");
  return display.Run();
}
