/*
 * Reads the display's ini file into TDisplaySettings and writes it back. LoadSettings opens the
 * file through OpenIni, so a broken file gives an empty in-memory ini and every key its default.
 * SaveSettings opens the file again on its own and first moves an unreadable file aside. Both walk
 * the keys in one fixed order, with the window placement step between AlwaysOnTop and
 * WinShowTitleBar. Unknown or malformed values fall back to a default with a log line (ServerMode
 * and TlsCiphers also print to stderr), and optional keys are written only once present or
 * changed, so a fresh file stays short.
 */
#include "app/settings/settings_store.h"

#include "app/settings/display_language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "infra/files/app_paths.h"
#include "infra/files/form_loader.h"
#include "infra/ini/ini_values.h"
#include "infra/log/app_log.h"
#include "infra/log/log_stderr.h"
#include "infra/secure/secured_text.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kMedia = "Media";
constexpr const char* kSecurity = "Security";

// An ini object on the file; when the file cannot be read, an empty one in memory (the
// buffer then holds its content) and `readError` is set.
std::unique_ptr<TMemIniFileRQ> OpenIni(const std::string& fileName, std::string& buffer,
                                       std::string* readError, std::string_view who) {
  // Cleared first so that, after a good read, the caller sees an empty text and no leftover
  // message.
  if (readError) readError->clear();
  try {
    return std::make_unique<TMemIniFileRQ>(fileName);
  } catch (const std::exception& e) {
    // A broken settings file must never stop the display: go on with defaults.
    AppLogException(e, std::string(who) + " " + fileName, 0);
    if (readError) *readError = e.what();
    // The in-memory object works on `buffer`, so the caller must keep that string alive as long as
    // the returned ini.
    return std::make_unique<TMemIniFileRQ>(&buffer);
  }
}

int ClampLines(int n) {
  // Used on load and on save, so an out-of-range count never crosses between the file and the
  // settings.
  return std::clamp(n, kMinMultiLinesCount, kMaxMultiLinesCount);
}

}  // namespace

// Both lambdas capture `loader` and `form` by reference, which is why those objects must outlive
// the returned placement.
TSettingsPlacement MakeSettingsPlacement(TFormLoaderCustom& loader, IFormPlacement& form) {
  return {[&loader, &form](TMemIniFileRQ& ini) {
            loader.LoadFormIniObj(ini, form,
                                  lfoNoState | lfCenterFormFirstTime | lfAllowCommandLinePos);
          },
          [&loader, &form](TMemIniFileRQ& ini) {
            // SaveFormIniObj reports through this flag whether the placement changed; the save
            // step ignores it.
            bool changed = false;
            loader.SaveFormIniObj(ini, &form, changed, sfoNoState);
          }};
}

// These are the texts stored in the file; tdsmHTTP is stored as "http". Any other mode gives "",
// which ServerModeFromName reads back as UDP.
std::string_view ServerModeName(TTDServerMode mode) {
  switch (mode) {
    case tdsmUDP:
      return "udp";
    case tdsmTCP:
      return "tcp";
    case tdsmHTTP:
      return "http";
    default:
      return "";
  }
}

// Tries the three names case-insensitively, so "TCP" and "Tcp" both give tdsmTCP, while "https"
// and empty text fall through to UDP.
TTDServerMode ServerModeFromName(std::string_view name) {
  for (TTDServerMode m : {tdsmUDP, tdsmTCP, tdsmHTTP})
    if (AsciiIEquals(name, ServerModeName(m))) return m;
  return tdsmUDP;
}

// Blank or control-only text counts as unset and gives the default without a log. `report` is true
// only from LoadSettings, so the earlier peek by ReadSettingsLanguage stays silent and an unknown
// value is logged once.
static std::string ReadLanguage(TMemIniFileRQ& ini, bool report) {
  const std::string text = ini.ReadString(kSettings, "Language", "");
  if (TrimControl(text).empty()) return std::string(kDefaultDisplayLanguage);
  std::string code = DisplayLanguageCode(text);
  // A known code is returned as is; an unknown one gives the default, silently when not reporting.
  if (!code.empty() || !report) return code.empty() ? std::string(kDefaultDisplayLanguage) : code;
  // Once per start: the person who wrote it learns why the display stays Czech.
  AppLog(nullptr, 0,
         "[Settings] Language=" + std::string(TrimControl(text)) +
             " is not a known language (cs, en, de, sk, pl): using cs");
  return std::string(kDefaultDisplayLanguage);
}

std::string ReadSettingsLanguage(const std::string& fileName) {
  try {
    TMemIniFileRQ ini(fileName);
    return ReadLanguage(ini, false);
  } catch (const std::exception&) {
    // LoadSettings reports the unreadable file when the window reads it.
    return std::string(kDefaultDisplayLanguage);
  }
}

void ReportUnknownServerMode(std::string_view text) {
  const std::string t = std::string(TrimControl(text));
  // Silent when the text survives a round trip through the mode names. "TCP" gives tdsmTCP, whose
  // name "tcp" equals the lowered text. "https" gives tdsmUDP, whose name "udp" does not, so it is
  // reported.
  if (t.empty() || ServerModeName(ServerModeFromName(t)) == AsciiLower(t)) return;
  // Existing files may rely on unknown text meaning UDP; the person who wrote "https" (the
  // natural guess) learns why the display listens for UDP.
  const std::string line = "[Settings] ServerMode=" + t +
                           " is not a server mode: running UDP (ServerMode=http selects HTTPS, "
                           "udp and tcp the others)";
  AppLog(nullptr, 0, line);
  WriteStderrLine(AppExeBaseName(), line);
}

std::string SettingsFileName() {
  return AppFilePath(dfgtIni, 0);
}

void LoadSettings(TDisplaySettings& s, const std::string& fileName,
                  const TSettingsPlacement& placement, std::string* readError) {
  // Saves cut short by a kill leave their temporary files; the start clears them.
  if (int n = RemoveStaleIniTempFiles(fileName))
    AppLog(nullptr, 0, "LoadSettings: removed " + std::to_string(n) + " stale temporary file(s)");
  // Declared before `ini` so that it is destroyed after it, because OpenIni's fallback ini works
  // on this buffer.
  std::string buffer;
  auto ini = OpenIni(fileName, buffer, readError, "LoadSettings");

  // The key must be in place before SecuredHash is decoded.
  uint32_t key = kDefaultSecuredTextKey;
  // An absent or unparseable key falls back to the default, whatever the failed parse left in
  // `key`.
  if (!ParseSecuredTextKey(ini->ReadString(kSecurity, "SecuredTextKey", ""), key))
    key = kDefaultSecuredTextKey;
  s.SecuredTextKey = key;

  // Only the low 16 bits are kept: a file value of 70000 becomes 70000 - 65536 = 4464, and -1
  // becomes 65535.
  s.TD_ServerPort =
      static_cast<uint16_t>(ini->ReadInteger(kSettings, "ServerPort", kDefaultServerPort) & 0xFFFF);
  const std::string modeText = ini->ReadString(kSettings, "ServerMode", "");
  s.TD_ServerMode = ServerModeFromName(modeText);
  // Runs on the raw text as read, so the report quotes exactly what the file held.
  ReportUnknownServerMode(modeText);
  // Cleared first, so a missing, empty or undecodable SecuredHash leaves no code configured rather
  // than the previous one.
  s.TD_DataSecurityCode.clear();
  if (auto code = SecuredTextDecode(ini->ReadString(kSettings, "SecuredHash", ""), key))
    s.TD_DataSecurityCode = *code;
  s.TD_TitlePageUrl = ini->ReadString(kMedia, "TitlePageUrl", "");
  s.AlwaysOnTop = ReadIniBool(*ini, kSettings, "AlwaysOnTop", false);
  // A placement that throws is logged and skipped, so the keys after it are still read.
  if (placement.Load) {
    try {
      placement.Load(*ini);
    } catch (const std::exception& e) {
      // The window keeps its design placement.
      AppLogException(e, "LoadSettings placement", 0);
    }
  }
  s.WinShowTitleBar = ReadIniBool(*ini, kSettings, "WinShowTitleBar", false);
  s.DisplayHeight = ini->ReadFloat(kSettings, "DisplayHeight", s.DisplayHeight);
  s.MultiLinesCount =
      ClampLines(ini->ReadInteger(kSettings, "MultiLinesCount", kDefaultMultiLinesCount));
  TDisplayColors& c = s.Colors;
  c.DisplayTextColor = ReadIniColor(*ini, kSettings, "DisplayTextColor", c.DisplayTextColor);
  c.DisplayTextGlowColor =
      ReadIniColor(*ini, kSettings, "DisplayTextGlowColor", c.DisplayTextGlowColor);
  c.DisplayFillColor = ReadIniColor(*ini, kSettings, "DisplayFillColor", c.DisplayFillColor);
  // The items colours default to the display colours read just above, so those reads must stay
  // first. A file without ItemsFontColor shows items in DisplayTextColor, while ItemsFillColor
  // defaults to its own current value.
  c.ItemsFontColor = ReadIniColor(*ini, kSettings, "ItemsFontColor", c.DisplayTextColor);
  c.ItemsFontGlowColor =
      ReadIniColor(*ini, kSettings, "ItemsFontGlowColor", c.DisplayTextGlowColor);
  c.ItemsFillColor = ReadIniColor(*ini, kSettings, "ItemsFillColor", c.ItemsFillColor);
  s.DisplayTavroDemo = ReadIniBool(*ini, kSettings, "DisplayTavroDemo", true);
  s.ServiceCodes = ini->ReadString(kSettings, "ServiceCodes", kDefaultServiceCodes);
  // Clamped into [kMinTcpMaxConnections, kMaxTcpMaxConnections], so a hand-edited value outside
  // that range is replaced by the nearer bound.
  s.TcpMaxConnections = std::clamp(
      static_cast<int>(ini->ReadInteger(kSettings, "TcpMaxConnections", kDefaultTcpMaxConnections)),
      kMinTcpMaxConnections, kMaxTcpMaxConnections);
  {
    const std::string ciphers(TrimControl(ini->ReadString(kSettings, "TlsCiphers", "")));
    // Case-insensitive: "Modern" selects modern, and empty or "compatible" select compatible
    // silently. Any other text, e.g. "strong", also runs compatible but is logged and printed.
    s.TlsCiphersModern = AsciiIEquals(ciphers, "modern");
    if (!ciphers.empty() && !s.TlsCiphersModern && !AsciiIEquals(ciphers, "compatible")) {
      const std::string line = "[Settings] TlsCiphers=" + ciphers +
                               " is not a cipher choice: using compatible (or write modern)";
      AppLog(nullptr, 0, line);
      WriteStderrLine(AppExeBaseName(), line);
    }
  }

  // Screen and kiosk keys.
  s.Screen = std::string(TrimControl(ini->ReadString(kSettings, "Screen", "")));
  s.FullScreen = ReadIniBool(*ini, kSettings, "FullScreen", false);
  s.KeepScreenOn = ReadIniBool(*ini, kSettings, "KeepScreenOn", true);

  // Sale view: anything but "rich" keeps the item lines.
  s.SaleViewRich =
      AsciiIEquals(TrimControl(ini->ReadString(kSettings, "SaleView", "text")), "rich");
  s.CurrencySymbol = std::string(
      TrimControl(ini->ReadString(kSettings, "CurrencySymbol", kDefaultCurrencySymbol)));

  // Reports here, so a load logs an unknown language once.
  s.Language = ReadLanguage(*ini, true);

  // Pole-display inputs.
  LoadPoleSettings(*ini, s.Pole);
  // Payment QR code.
  LoadPaymentSettings(*ini, s.Payment);
}

bool SaveSettings(const TDisplaySettings& s, const std::string& fileName,
                  const TSettingsPlacement& placement) {
  std::unique_ptr<TMemIniFileRQ> ini;
  try {
    ini = std::make_unique<TMemIniFileRQ>(fileName);
  } catch (const std::exception& e) {
    // Replacing a file we could not read would lose whatever it held: move it aside and
    // start a fresh one.
    AppLogException(e, "SaveSettings " + fileName, 0);
    std::error_code ec;
    // The error-code form of rename does not throw. On failure the save stops with false, so the
    // unreadable file is never overwritten.
    std::filesystem::rename(fileName, fileName + ".bak", ec);
    if (ec) {
      AppLog(nullptr, 0, "SaveSettings: cannot move " + fileName + " aside: " + ec.message());
      return false;
    }
    try {
      // Opened again once the name is free; a second failure also ends the save with false.
      ini = std::make_unique<TMemIniFileRQ>(fileName);
    } catch (const std::exception& e2) {
      AppLogException(e2, "SaveSettings " + fileName, 0);
      return false;
    }
  }

  // The file holds the access code (reversibly secured): new files are the owner's only.
  ini->SetNewFileMode(0600);
  ini->WriteInteger(kSettings, "ServerPort", s.TD_ServerPort);
  ini->WriteString(kSettings, "ServerMode", ServerModeName(s.TD_ServerMode));
  // The secured form is salted: an unchanged code keeps its stored text.
  auto stored = SecuredTextDecode(ini->ReadString(kSettings, "SecuredHash", ""), s.SecuredTextKey);
  // Rewritten when the code is empty (an empty value is written), when no SecuredHash exists, or
  // when the stored text does not decode under the current key to the same code. Otherwise the
  // salted text stays byte for byte, so saving an unchanged code leaves that line alone.
  if (s.TD_DataSecurityCode.empty() || !ini->ValueExists(kSettings, "SecuredHash") || !stored ||
      *stored != s.TD_DataSecurityCode)
    ini->WriteString(kSettings, "SecuredHash",
                     s.TD_DataSecurityCode.empty()
                         ? std::string()
                         : SecuredTextEncode(s.TD_DataSecurityCode, s.SecuredTextKey));
  ini->WriteString(kMedia, "TitlePageUrl", s.TD_TitlePageUrl);
  ini->WriteFloat(kSettings, "DisplayHeight", s.DisplayHeight);
  ini->WriteString(kSettings, "AlwaysOnTop", BoolToIniText(s.AlwaysOnTop));
  if (placement.Save) {
    try {
      placement.Save(*ini);
    } catch (const std::exception& e) {
      AppLogException(e, "SaveSettings placement", 0);
    }
  }
  ini->WriteString(kSettings, "WinShowTitleBar", BoolToIniText(s.WinShowTitleBar));
  // Clamped on the way out as well as on the way in.
  ini->WriteInteger(kSettings, "MultiLinesCount", ClampLines(s.MultiLinesCount));
  ini->WriteString(kSettings, "DisplayTavroDemo", BoolToIniText(s.DisplayTavroDemo));
  const TDisplayColors& c = s.Colors;
  WriteIniColor(*ini, kSettings, "DisplayFillColor", c.DisplayFillColor);
  WriteIniColor(*ini, kSettings, "DisplayTextColor", c.DisplayTextColor);
  WriteIniColor(*ini, kSettings, "DisplayTextGlowColor", c.DisplayTextGlowColor);
  WriteIniColor(*ini, kSettings, "ItemsFillColor", c.ItemsFillColor);
  WriteIniColor(*ini, kSettings, "ItemsFontColor", c.ItemsFontColor);
  WriteIniColor(*ini, kSettings, "ItemsFontGlowColor", c.ItemsFontGlowColor);
  // Written only where someone chose them: a fresh file keeps the built-in values implicit.
  if (ini->ValueExists(kSettings, "ServiceCodes") || s.ServiceCodes != kDefaultServiceCodes)
    ini->WriteString(kSettings, "ServiceCodes", s.ServiceCodes);
  if (ini->ValueExists(kSettings, "TcpMaxConnections") ||
      s.TcpMaxConnections != kDefaultTcpMaxConnections)
    ini->WriteInteger(kSettings, "TcpMaxConnections", s.TcpMaxConnections);
  // "compatible" is written only once the key exists, so a fresh file with compatible ciphers gets
  // no TlsCiphers line.
  if (ini->ValueExists(kSettings, "TlsCiphers") || s.TlsCiphersModern)
    ini->WriteString(kSettings, "TlsCiphers", s.TlsCiphersModern ? "modern" : "compatible");
  // Screen and kiosk keys: written once present or changed, like ServiceCodes.
  if (ini->ValueExists(kSettings, "Screen") || !s.Screen.empty())
    ini->WriteString(kSettings, "Screen", s.Screen);
  if (ini->ValueExists(kSettings, "FullScreen") || s.FullScreen)
    ini->WriteString(kSettings, "FullScreen", BoolToIniText(s.FullScreen));
  // Written when present or when turned off, since on is the default LoadSettings assumes.
  if (ini->ValueExists(kSettings, "KeepScreenOn") || !s.KeepScreenOn)
    ini->WriteString(kSettings, "KeepScreenOn", BoolToIniText(s.KeepScreenOn));

  uint32_t storedKey;
  bool keyStored = ini->ValueExists(kSecurity, "SecuredTextKey");
  // The && order means storedKey is compared only after ParseSecuredTextKey has succeeded.
  bool keySame = ParseSecuredTextKey(ini->ReadString(kSecurity, "SecuredTextKey", ""), storedKey) &&
                 storedKey == s.SecuredTextKey;
  // Written when the stored key differs or does not parse, or when none is stored and the key is
  // not the default. A default key on a fresh file stays implicit, and LoadSettings reads it back
  // as the default.
  if ((keyStored && !keySame) || (!keyStored && s.SecuredTextKey != kDefaultSecuredTextKey))
    ini->WriteString(kSecurity, "SecuredTextKey", SecuredTextKeyText(s.SecuredTextKey));

  // Same rule as the other optional keys: present already, or set to the non-default rich view.
  if (ini->ValueExists(kSettings, "SaleView") || s.SaleViewRich)
    ini->WriteString(kSettings, "SaleView", s.SaleViewRich ? "rich" : "text");
  if (ini->ValueExists(kSettings, "CurrencySymbol") || s.CurrencySymbol != kDefaultCurrencySymbol)
    ini->WriteString(kSettings, "CurrencySymbol", s.CurrencySymbol);

  if (ini->ValueExists(kSettings, "Language") || s.Language != kDefaultDisplayLanguage)
    ini->WriteString(kSettings, "Language", s.Language);

  // Pole-display inputs.
  SavePoleSettings(*ini, s.Pole);

  try {
    // The writes above go to the ini object; UpdateFile writes them to the file, and a failure
    // there is logged and returned as false.
    ini->UpdateFile();
    return true;
  } catch (const std::exception& e) {
    AppLogException(e, "SaveSettings " + fileName, 0);
    return false;
  }
}
