// Ini files as the display reads them: the bytes in any encoding the reader detects, every
// section and value read through the typed readers, a few writes and the text written back,
// which must read again to the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "infra/ini/ini_file.h"
#include "infra/ini/ini_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(fuzz::AsText(data, size));
  try {
    TMemIniFileRQ ini(&bytes);
    ini.IniAlternativeSubsection1 = "Alt";
    for (const std::string& section : ini.ReadSections()) {
      for (const std::string& key : ini.ReadSection(section)) {
        const std::string value = ini.ReadString(section, key, "");
        (void)ini.ReadInteger(section, key, 0);
        (void)ini.ReadInt64(section, key, 0);
        (void)ini.ReadFloat(section, key, 0);
        (void)ini.ReadBool(section, key, false);
        (void)ReadIniColor(ini, section, key, 0xFF000000u);
        (void)ini.ValueExists(section, key);
      }
      (void)ini.ReadSubSections(section, true);
      (void)ini.ReadSectionValues(section);
    }
    (void)ini.ReadSections("Forms");
    const auto sections = ini.ReadSections();
    const std::string first = sections.empty() ? std::string("Settings") : sections.front();
    ini.WriteString(first, "FuzzKey", "a=b");
    ini.WriteInteger(first, "FuzzInt", -7);
    WriteIniColor(ini, first, "FuzzColor", 0x80FF8000u);
    if (sections.size() > 1) ini.EraseSection(sections.back());
    ini.DeleteKey(first, "FuzzInt");
    ini.UpdateFile();

    // What was written reads back to the same text.
    const std::string text = ini.GetText();
    std::string again = bytes;
    TMemIniFileComments reread(&again);
    if (reread.GetText() != text) std::abort();
  } catch (const EIniFileError&) {
    // Bytes that do not decode are refused by exception.
  }
  return 0;
}
