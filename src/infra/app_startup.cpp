#include "infra/app_startup.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <mutex>
#include <string>
#include <thread>

#include "infra/cmd_line.h"
#include "infra/errors/error_texts.h"
#include "infra/files/app_paths.h"
#include "infra/files/install_layout.h"
#include "infra/ini/ini_file.h"
#include "infra/log/app_log.h"
#include "infra/log/log_init.h"
#include "infra/log/log_rq.h"
#include "infra/log/log_stderr.h"

namespace {

bool gStartupDone = false;
std::string gSettingsError;  // the settings file's read error at the last start-up
TInstallLayout gLayout;
TDefFileLocations gLocations;
bool gShutdownDone = false;
std::string gProgramLocale;  // LC_ALL name of the locale kept as the program's
std::function<void(int)> gSleep;

// "\".\"" for a separator, "0x0000" for none or a control character.
std::string SeparatorText(const char* sep) {
  unsigned char c = sep ? static_cast<unsigned char>(sep[0]) : 0;
  if (c < 32) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", c);
    return buf;
  }
  std::string quoted = "\"";
  quoted += sep;
  quoted += '"';
  return quoted;
}

bool NumberFormatIsFixed() {
  const std::lconv* lc = std::localeconv();
  return std::string(lc->decimal_point) == "." && lc->thousands_sep[0] == '\0';
}

// Decimal point "." and no thousands separator for the whole process, whatever the user's
// regional settings; the rest of the locale stays. Logs the change when the log exists.
void FixNumberFormat() {
  const std::lconv* before = std::localeconv();
  std::string oldDec = SeparatorText(before->decimal_point);
  std::string oldThou = SeparatorText(before->thousands_sep);
  bool changed = !NumberFormatIsFixed();
  std::setlocale(LC_NUMERIC, "C");
  // C++ streams: keep the global locale's other facets, numbers as in "C".
  std::locale::global(std::locale(std::locale(), std::locale::classic(), std::locale::numeric));
  if (changed && AppLogExists()) {
    const std::lconv* after = std::localeconv();
    AppLog(nullptr, kErrInfo,
           "Set Decimal/Thousand Separator " + oldDec + "/" + oldThou + ">>" +
               SeparatorText(after->decimal_point) + "/" + SeparatorText(after->thousands_sep));
  }
}

void TakeProgramLocale() {
  const char* name = std::setlocale(LC_ALL, nullptr);
  gProgramLocale = name ? name : "C";
}

// A thread locale (uselocale) that differs from the program's is set back to it.
void CheckThreadLocale() {
  locale_t current = ::uselocale(static_cast<locale_t>(nullptr));
  if (current == LC_GLOBAL_LOCALE) return;
  std::string wrong = "?";
#ifdef _NL_LOCALE_NAME
  if (const char* n = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), current)) wrong = n;
#endif
  ::uselocale(LC_GLOBAL_LOCALE);
  char tid[32];
  std::snprintf(tid, sizeof tid, "%ld", static_cast<long>(::syscall(SYS_gettid)));
  AppLog(nullptr, 0,
         std::string("Chybný jazyk na účtu [") + tid + "]: " + wrong + " >> " + gProgramLocale);
}

}  // namespace

std::string AppStartupSettingsError() {
  return gSettingsError;
}

void AppStartup() {
  gShutdownDone = false;
  if (!gStartupDone) {
    // Portable (folders beside the program) or installed (XDG folders), by the layout.
    gLayout = DetectInstallLayout(AppDir());
    gLocations = LocationsForLayout(gLayout);
    InitAppDirs(gLocations);
    CreatePrivateFolders(gLayout);  // a failure shows when the files are written
    if (!SetupTempDataDir(false)) SetTempDataDir("");

    TakeProgramLocale();
    FixNumberFormat();

    try {
      LoadErrorTables();
    } catch (...) {
      // Missing tables leave messages with the callers' texts.
    }
    gStartupDone = true;
  }

  gSettingsError.clear();
  try {
    TMemIniFileRQ ini(GetDefAppNameAndPathEasy(dfgtIni));
    try {
      InitLogFromIni(ini, lifFileProvider, gLocations.LogFileDefaultLocationX,
                     gLocations.LogFileDefaultOverrideX);
      EchoLogErrorsToStderr(AppLogCreate(), AppExeBaseName());
    } catch (...) {
      // A log that cannot be set up must not stop the program.
    }
  } catch (const std::exception& e) {
    // A settings file that cannot be decoded must not stop the display: it runs with
    // defaults and the window shows why.
    gSettingsError = e.what();
  }

  try {
    bool threadLocaleWrong = ::uselocale(static_cast<locale_t>(nullptr)) != LC_GLOBAL_LOCALE;
    if (!NumberFormatIsFixed() || threadLocaleWrong) {
      CheckThreadLocale();
      FixNumberFormat();
    }
  } catch (...) {
    // Best effort; the number format was fixed above already.
  }
  AppLogFlush();
}

void AppShutdown() {
  if (gShutdownDone) return;
  if (AppLogExists()) AppLogSetInitialized(false);
  gStartupDone = false;
  try {
    RemoveOwnTempDataDir();
    if (IsThereValue("closewait")) {
      int seconds = GetCmdValueI("closewait", 0);
      if (seconds > 0) {
        if (gSleep) {
          gSleep(seconds);
        } else {
          std::this_thread::sleep_for(std::chrono::seconds(seconds));
        }
      }
    }
  } catch (...) {
    // Shutdown goes on whatever failed here.
  }
  try {
    AppLogFree();
  } catch (...) {
    // Freeing the log is the last step; nothing can be reported any more.
  }
  gShutdownDone = true;
}

void AppStartupLogFolders() {
  const std::string text = FoldersInUseText(gLayout, gLocations);
  for (size_t pos = 0, end; pos < text.size(); pos = end + 1) {
    end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) AppLog(nullptr, 0, text.substr(pos, end - pos));
  }
}

std::string AppSettingsDirEarly() {
  const TInstallLayout layout = DetectInstallLayout(AppDir());
  InitAppDirs(LocationsForLayout(layout));
  // Before anyone creates the settings folder below them: they must be private.
  CreatePrivateFolders(layout);
  return SettingsDir();
}

void AppLogLineBeforeStartup(const std::string& line) {
  try {
    const TDefFileLocations locations = LocationsForLayout(DetectInstallLayout(AppDir()));
    InitAppDirs(locations);
    TMemIniFileRQ ini(GetDefAppNameAndPathEasy(dfgtIni));
    InitLogFromIni(ini, lifFileProvider, locations.LogFileDefaultLocationX,
                   locations.LogFileDefaultOverrideX);
    AppLog(nullptr, 0, line);
    AppLogFlush();
    AppLogSetInitialized(false);
    AppLogFree();
  } catch (...) {
    // The caller has said it on stderr already; a log that cannot be written adds nothing.
  }
}

bool AppStartupDone() {
  return gStartupDone;
}
bool AppShutdownDone() {
  return gShutdownDone;
}

void SetAppShutdownSleepForTests(std::function<void(int seconds)> sleep) {
  gSleep = std::move(sleep);
}

void ResetAppStartupForTests() {
  gStartupDone = false;
  gShutdownDone = false;
}
