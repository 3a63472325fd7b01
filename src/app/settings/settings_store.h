#pragma once
// Loading and saving the display's settings file (sections Settings, Media, Security; the
// window placement in Forms\<window>). Every load and save uses a short-lived ini object, so
// each sees the file as it is on disk and hand edits (comments, unknown keys, other
// sections) survive a save; only lines whose value changed change.
#include <functional>
#include <string>
#include <string_view>

#include "app/settings/display_settings.h"
#include "infra/ini/ini_file.h"

class TFormLoaderCustom;
class IFormPlacement;

// The window placement step, run at its place in the order of reading and writing.
struct TSettingsPlacement {
  std::function<void(TMemIniFileRQ& ini)> Load;
  std::function<void(TMemIniFileRQ& ini)> Save;
};
// The display's placement step: load with {lfoNoState, lfCenterFormFirstTime,
// lfAllowCommandLinePos}, save with {sfoNoState}. Both objects must outlive the result.
TSettingsPlacement MakeSettingsPlacement(TFormLoaderCustom& loader, IFormPlacement& form);

// "udp", "tcp", "http"; "" for tdsmUnknown.
std::string_view ServerModeName(TTDServerMode mode);
// Case-insensitive; anything else (also empty) -> tdsmUDP.
TTDServerMode ServerModeFromName(std::string_view name);
// Logs and prints a ServerMode text that names no mode (and so runs UDP); empty text and
// the mode names pass silently.
void ReportUnknownServerMode(std::string_view text);

// The settings file: SettingsDir + AppExeBaseName + ".ini".
std::string SettingsFileName();

// Reads every key into `s`. The values `s` holds on entry are the defaults of the keys
// whose default is "current" (DisplayHeight and the colours: apply colour preset 1 first);
// the items text and glow colours default to the display colours just read. Reads
// [Security] SecuredTextKey first: SecuredHash is decoded with it. A missing, unreadable or broken
// file gives defaults and never raises; nothing is written. `readError`, when given, receives why
// the file could not be read (empty when it could).
void LoadSettings(TDisplaySettings& s, const std::string& fileName,
                  const TSettingsPlacement& placement = {}, std::string* readError = nullptr);
// [Settings] Language of a settings file, before the window reads the whole file ("cs" when
// missing, unknown or unreadable; LoadSettings logs an unknown value).
std::string ReadSettingsLanguage(const std::string& fileName);
// Writes every key in the fixed order (new keys are appended in that order) and writes the
// file back. A file that exists but cannot be read is moved to <file>.bak and a fresh one
// written. Returns false (after logging) when the file could not be written.
bool SaveSettings(const TDisplaySettings& s, const std::string& fileName,
                  const TSettingsPlacement& placement = {});
