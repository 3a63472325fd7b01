#include "send_document.h"

#include "document/tavro_display_xml.h"
#include "infra/bearer_token.h"
#include "infra/secured_text.h"

namespace {

TTavroDisplayDataMode DocMode(TSendDocMode mode) {
  switch (mode) {
    case TSendDocMode::sdmMulti:
      return tddmMultiLine;
    case TSendDocMode::sdmData:
      return tddmDataMode;
    case TSendDocMode::sdmAll:
      return tddmAll;
    default:
      return tddmDefault;
  }
}

}  // namespace

std::string BuildSendBearerToken(std::string_view accessCode, uint32_t key) {
  return MakeBearerToken(accessCode, key);
}

std::string BuildSecuredAccessCode(std::string_view accessCode, uint32_t key) {
  return SecuredTextEncode(accessCode, key);
}

std::string BuildDisplayDocument(const TSendDocOptions& options, uint32_t key) {
  TDisplayDocumentContent c;
  c.AccessCode = options.code;
  c.SecuredTextKey = key;
  c.Mode = DocMode(options.mode);
  if (options.skipDisplay) c.Options.Include(tddmSkipDisplay);
  if (options.skipItems) c.Options.Include(tddmSkipItemLines);
  c.DisplayLines = options.lines;
  c.DisplayLineLen = options.lineLen;
  c.ItemLines = options.items;
  c.ItemLineLen = options.itemLen;
  c.ItemLinesMaxLines = options.maxLines;
  return MakeDisplayDocument(c, /*withHeader=*/true);
}
