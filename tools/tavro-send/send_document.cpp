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

std::string BuildSendBearerToken(std::string_view accessCode) {
  return MakeBearerToken(accessCode);
}

std::string BuildSecuredAccessCode(std::string_view accessCode) {
  return SecuredTextEncode(accessCode);
}

std::string BuildDisplayDocument(const TSendDocOptions& options) {
  TDisplayDocumentContent c;
  c.AccessCode = options.code;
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
