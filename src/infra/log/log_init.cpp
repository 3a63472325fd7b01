/*
 * Reads section "General" of a settings file and wires the application log from it. InitLogFromIni
 * gets the log from AppLogCreate, adds or reuses a file provider when lifFileProvider is set,
 * points the log file and LogDir at the default path, adds or updates a syslog provider when
 * sysloghost is non-empty, applies optional file and display levels, and only then marks the log
 * initialized. The helpers below look up existing providers by type and turn the syslog keys into
 * flags.
 */
#include "infra/log/log_init.h"

#include <memory>

#include "infra/ini/ini_file.h"
#include "infra/log/app_log.h"
#include "infra/log/log_provider_file.h"
#include "infra/log/log_provider_syslog.h"
#include "infra/log/log_rq.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

// Returns the first provider whose dynamic type is T or derives from it, or null; this lookup lets
// a repeated set-up reconfigure a provider instead of adding a second one.
template <class T>
T* FindProvider(const TLogRQBase& log) {
  for (const auto& provider : *log.Providers())
    if (auto* p = dynamic_cast<T*>(provider.get())) return p;
  return nullptr;
}

// Splits on commas, trims each word and ORs in the flags it names, ignoring case and unknown
// words. Example: " FullText , x,deltaprefix" gives sloFullText | sloDeltaPrefix; empty text gives
// 0.
TSysLogOptions ParseSysLogOptions(std::string_view text) {
  TSysLogOptions opts = 0;
  size_t pos = 0;
  // The <= lets a trailing comma yield one last empty word; the loop ends through the break once
  // no comma is left.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string word = std::string(TrimControl(
        text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
    if (AsciiIEquals(word, "fulltext")) opts |= sloFullText;
    if (AsciiIEquals(word, "deltaprefix")) opts |= sloDeltaPrefix;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return opts;
}

// An empty or unknown value falls back to sleOSDefault.
TSysLogEncoding ParseSysLogEncoding(std::string_view text) {
  std::string w = std::string(TrimControl(text));
  if (AsciiIEquals(w, "utf8")) return sleUTF8;
  if (AsciiIEquals(w, "cp1250")) return sleCP1250;
  if (AsciiIEquals(w, "unicode")) return sleUnicode;
  if (AsciiIEquals(w, "8bit")) return sle8bit;
  return sleOSDefault;
}

// No range check: values outside 0..255 wrap modulo 256, so 300 becomes 44.
uint8_t ToLevel(int32_t v) {
  return static_cast<uint8_t>(v);
}

}  // namespace

void InitLogFromIni(const TMemIniFileRQ& ini, TLogInitFlags flags, TCustomDirPlace logDirPlace,
                    const std::string& logFileOverride) {
  TLogRQBase& log = AppLogCreate();

  if (flags & lifFileProvider) {
    // A repeated set-up reuses the provider instead of doubling every line.
    TLogProviderFile* file = FindProvider<TLogProviderFile>(log);
    if (!file) {
      auto created = std::make_shared<TLogProviderFile>();
      file = created.get();
      log.LogProviderAdd(std::move(created));
    }
    // Backup name and count are applied on every call, also to a reused provider.
    file->SetBakBaseName(AppExeBaseName());
    file->SetBakKeep(static_cast<int>(
        ini.ReadInteger("General", "LogBackupCount", TCachedFileWithBak::kDefaultBakKeep)));
  }

  // Runs whether or not lifFileProvider was given.
  TDefaultFilePath path = DefaultFilePath(logDirPlace, "log", logFileOverride);
  SetLogDir(path.Folder);
  log.SetLogFileName(path.FullPath());

  const std::string host = ini.ReadString("General", "sysloghost", "");
  // Without a host no syslog provider is created, and one that already exists keeps its earlier
  // settings.
  if (!host.empty()) {
    int32_t level = ini.ReadInteger("General", "sysloglevel", 0);
    TSysLogOptions opts = ParseSysLogOptions(ini.ReadString("General", "syslogoptions", ""));
    TSysLogEncoding enc = ParseSysLogEncoding(ini.ReadString("General", "syslogencoding", ""));
    TLogProviderSysLog* sys = FindProvider<TLogProviderSysLog>(log);
    if (!sys) {
      auto created = std::make_shared<TLogProviderSysLog>();
      sys = created.get();
      log.LogProviderAdd(std::move(created));
    }
    sys->SetAppName(AppExeName());
    sys->SetHostAddress(host);
    sys->SetOptions(opts);
    sys->SetEncoding(enc);
    sys->SetLevel(ToLevel(level));
  }

  // -1 marks a missing key; the providers then keep their level (file kind starts at 0, display at
  // 5).
  int32_t fileLevel = ini.ReadInteger("General", "LogToFileLevel", -1);
  if (fileLevel != -1) log.LogProviders_SetLogLevel(lftFile, ToLevel(fileLevel));
  int32_t displayLevel = ini.ReadInteger("General", "LogToDisplayLevel", -1);
  if (displayLevel != -1) log.LogProviders_SetLogLevel(lftDisplay, ToLevel(displayLevel));

  // Set last, after every provider has its settings.
  log.SetLogInitInitialized(true);
}
