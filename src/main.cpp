// The display program: the Qt application, the command line and the one window.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/display_cmd_options.h"
#include "infra/app_log.h"
#include "infra/cmd_line.h"
#include "ui/media_view.h"
#include "ui/signal_close.h"
#include "ui/tavro_dsp_frm.h"

int main(int argc, char* argv[]) {
  CmdLineInit(argc, argv);
  if (DisplayHelpRequested(CmdLine())) {
    std::fputs(DisplayUsageText(argc > 0 ? argv[0] : "TavroDisplay").c_str(), stdout);
    return 0;
  }
  // The web engine refuses to start as root with its sandbox; it must be told before it
  // starts. Logged once the log exists (the window's start-up sets it up).
  bool rootSandboxOff = geteuid() == 0;
  if (rootSandboxOff) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);

  PrepareWebEngine();  // before the QApplication exists
  QApplication app(argc, argv);
  QApplication::setApplicationName("TavroDisplay");
  QApplication::setApplicationDisplayName(QString::fromUtf8(kWindowCaption));

  // The settings file is read at window creation; -mode, -port, -code and -discport
  // override it for this run only.
  TTavroDspFrmOptions options;
  options.UseSettingsFile = true;
  options.Overrides = ReadDisplayCmdOptions(CmdLine());
  TTavroDspFrm window({}, options);
  if (rootSandboxOff)
    AppLog(nullptr, 0,
           "Warning: running as root, the web engine sandbox is off "
           "(QTWEBENGINE_DISABLE_SANDBOX=1)");
  // SIGTERM / SIGINT close the window like its close button: settings saved, servers
  // stopped, shutdown routine run.
  TSignalClose signalClose(&window);
  window.show();
  return app.exec();
}
