/*
 * Reads and writes the pole-display keys of the ini file: [Settings] PoleEmulation and the
 * [Serial] port, line format, command set and code page. Each key goes through ReadValue with its
 * own parser, so a missing, empty or unusable value falls back to the TPoleSettings default.
 * SavePoleSettings first reads back, without logging, what the file holds, and writes only the
 * keys whose value differs from it.
 */
#include "app/pole/pole_settings.h"

#include <charconv>

#include "infra/ini/ini_file.h"
#include "infra/ini/ini_values.h"
#include "infra/log/app_log.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kSerial = "Serial";

// Accepts only a whole decimal number within lo..hi: "9600" gives 9600, while "9600x", "-1", an
// empty text or a number that overflows unsigned give nullopt.
std::optional<unsigned> UnsignedIn(std::string_view text, unsigned lo, unsigned hi) {
  std::string t = std::string(TrimControl(text));
  unsigned v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

// The value of a key through `parse`, the default when the key is missing or empty, the
// default with a log line when it cannot be used.
template <typename T, typename Parse>
T ReadValue(const TMemIniFileRQ& ini, const char* section, const char* key, T def, Parse parse,
            bool log) {
  if (!ini.ValueExists(section, key)) return def;
  // The text is trimmed before the empty check, so whatever TrimControl removes never reaches the
  // parser.
  std::string text = std::string(TrimControl(ini.ReadString(section, key, "")));
  if (text.empty()) return def;
  if (auto v = parse(text)) return *v;
  if (log)
    AppLog(nullptr, 0,
           "Settings: [" + std::string(section) + "] " + key + "=" + text +
               " is not valid, using the default");
  return def;
}

}  // namespace

std::optional<TSerialParity> SerialParityFromName(std::string_view text) {
  // Takes the full name in any ASCII letter case, or just its first letter: "Odd", "o" and "O" all
  // give spOdd.
  for (TSerialParity p : {spNone, spOdd, spEven})
    if (AsciiIEquals(text, SerialParityName(p)) ||
        AsciiIEquals(text, SerialParityName(p).substr(0, 1)))
      return p;
  return std::nullopt;
}

std::optional<TSerialStopBits> SerialStopBitsFromName(std::string_view text) {
  // Exact spellings only: "1", "1.5" and "2"; "2.0" is rejected.
  for (TSerialStopBits s : {ssbOne, ssbOnePointFive, ssbTwo})
    if (text == SerialStopBitsName(s)) return s;
  return std::nullopt;
}

std::string_view SerialParityName(TSerialParity p) {
  return p == spOdd ? "odd" : p == spEven ? "even" : "none";
}

std::string_view SerialStopBitsName(TSerialStopBits s) {
  return s == ssbTwo ? "2" : s == ssbOnePointFive ? "1.5" : "1";
}

namespace {

void ReadPoleSettings(const TMemIniFileRQ& ini, TPoleSettings& s, bool log) {
  const TPoleSettings def;
  s.NetworkEmulation = ReadValue(
      ini, kSettings, "PoleEmulation", def.NetworkEmulation,
      [](std::string_view t) { return PoleEmulationFromName(t); }, log);
  // Port has no parser: any trimmed text is taken as it stands, so it is never logged and never
  // replaced by a default.
  s.Serial.Port = std::string(TrimControl(ini.ReadString(kSerial, "Port", "")));
  // Baud must lie in 50..4000000; anything else is logged and the default is kept.
  s.Serial.Baud = ReadValue(
      ini, kSerial, "Baud", def.Serial.Baud,
      [](std::string_view t) { return UnsignedIn(t, 50, 4000000); }, log);
  s.Serial.DataBits = ReadValue(
      ini, kSerial, "DataBits", def.Serial.DataBits,
      [](std::string_view t) { return UnsignedIn(t, 5, 8); }, log);
  s.Serial.Parity = ReadValue(
      ini, kSerial, "Parity", def.Serial.Parity,
      [](std::string_view t) { return SerialParityFromName(t); }, log);
  s.Serial.StopBits = ReadValue(
      ini, kSerial, "StopBits", def.Serial.StopBits,
      [](std::string_view t) { return SerialStopBitsFromName(t); }, log);
  s.SerialEmulation = ReadValue(
      ini, kSerial, "Emulation", def.SerialEmulation,
      [](std::string_view t) { return PoleEmulationFromName(t); }, log);
  s.CodePage = ReadValue(
      ini, kSerial, "CodePage", def.CodePage,
      [](std::string_view t) { return SingleByteCodePageFromName(t); }, log);
}

}  // namespace

void LoadPoleSettings(const TMemIniFileRQ& ini, TPoleSettings& s) {
  ReadPoleSettings(ini, s, true);
}

void SavePoleSettings(TMemIniFileRQ& ini, const TPoleSettings& s) {
  TPoleSettings stored;  // what the file holds now (its bad values were logged at load)
  ReadPoleSettings(ini, stored, false);
  // The new value is compared with the parsed stored value, not with its text, so a hand-written
  // "ODD" or "o" stays in the file while parity is still odd.
  auto put = [&ini](const char* section, const char* key, bool differs, std::string_view text) {
    if (differs) ini.WriteString(section, key, text);
  };
  put(kSettings, "PoleEmulation", s.NetworkEmulation != stored.NetworkEmulation,
      PoleEmulationName(s.NetworkEmulation));
  put(kSerial, "Port", s.Serial.Port != stored.Serial.Port, s.Serial.Port);
  // Numbers are written in plain decimal, the form UnsignedIn reads back.
  put(kSerial, "Baud", s.Serial.Baud != stored.Serial.Baud, std::to_string(s.Serial.Baud));
  put(kSerial, "DataBits", s.Serial.DataBits != stored.Serial.DataBits,
      std::to_string(s.Serial.DataBits));
  put(kSerial, "Parity", s.Serial.Parity != stored.Serial.Parity,
      SerialParityName(s.Serial.Parity));
  put(kSerial, "StopBits", s.Serial.StopBits != stored.Serial.StopBits,
      SerialStopBitsName(s.Serial.StopBits));
  put(kSerial, "Emulation", s.SerialEmulation != stored.SerialEmulation,
      PoleEmulationName(s.SerialEmulation));
  put(kSerial, "CodePage", s.CodePage != stored.CodePage, SingleByteCodePageName(s.CodePage));
}
