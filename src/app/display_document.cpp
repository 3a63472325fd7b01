// Display documents: access check, display lines and item lines.
#include <algorithm>

#include "app/display_controller.h"
#include "document/tavro_display_xml.h"
#include "document/xml_parse.h"
#include "infra/app_log.h"
#include "infra/code_page.h"
#include "infra/secured_text.h"
#include "infra/text_util.h"

namespace {

// The text is an XML document: it starts (after blanks, controls and no-break spaces) with
// "<" and parses to a document with a root element.
bool LooksLikeXmlDocument(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 32) {
      ++i;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      i += 2;
    } else {
      break;
    }
  }
  if (i >= text.size() || text[i] != '<') return false;
  try {
    auto doc = XmlParseText(text, {});
    return doc && XmlDocumentElement(*doc);
  } catch (const std::exception&) {
    return false;  // not well-formed: the payload is pole text
  }
}

}  // namespace

bool AccessCodeAccepted(std::string_view carried, std::string_view configured,
                        std::string_view serviceCodes) {
  if (AsciiIEquals(carried, configured)) return true;
  // The service codes: a comma-separated setting; blanks around an entry are not part of it.
  size_t start = 0;
  while (start <= serviceCodes.size()) {
    size_t end = serviceCodes.find(',', start);
    if (end == std::string_view::npos) end = serviceCodes.size();
    std::string_view code = TrimControl(serviceCodes.substr(start, end - start));
    if (!code.empty() && AsciiIEquals(carried, code)) return true;
    start = end + 1;
  }
  return false;
}

int ClampDocumentLineLength(int32_t len, const char* what) {
  if (len <= kMaxCharsPerLine) return len;
  AppLog(nullptr, 0,
         std::string("Document ") + what + " line length " + std::to_string(len) + " limited to " +
             std::to_string(kMaxCharsPerLine));
  return kMaxCharsPerLine;
}

void TDisplayController::ShowWrongSecurityCode() {
  const int64_t now = fClock();
  if (fWrongCodeShownAt != 0 && now >= fWrongCodeShownAt &&
      now - fWrongCodeShownAt < kWrongCodeShowIntervalMs)
    return;
  fWrongCodeShownAt = now;
  ShowDisplayText(kWrongSecurityCodeText);
}

bool TDisplayController::ProcessDisplayDocument(std::string_view payload) {
  if (!IsValidUtf8(payload)) {
    ShowDisplayText(kDisplayDataError);
    return true;
  }
  if (!LooksLikeXmlDocument(payload)) return false;
  try {
    ApplyDocument(payload);
  } catch (const std::exception& e) {
    AppLogException(e, "ProcessDisplayDocument", 0);
    ShowDisplayText(kDisplayDataError);
  }
  return true;
}

void TDisplayController::ApplyDocument(std::string_view text) {
  TTavroDisplayXml doc;
  if (!doc.ReadDocument(text)) {
    ShowDisplayText(kDisplayDataError);
    return;
  }
  if (fSettings.TD_DataSecurityCode.empty()) {
    ShowDisplayText(kNoSecurityCodeText);
    return;
  }
  std::string carried =
      SecuredTextDecode(doc.TD_SecurityData, fSettings.SecuredTextKey).value_or("");
  if (!AccessCodeAccepted(carried, fSettings.TD_DataSecurityCode, fSettings.ServiceCodes)) {
    ShowWrongSecurityCode();
    return;
  }
  if (!doc.TavroDisplayDataOpts.Has(tddmSkipDisplay) && doc.Display_Text.size() >= 2) {
    if (doc.Display_Text_LineLen > 0)
      SetDisplayCharsPerLine(ClampDocumentLineLength(doc.Display_Text_LineLen, "display"));
    ShowDisplayText(doc.Display_Text[0] + "\r\n" + doc.Display_Text[1]);
  }
  std::string items;
  if (doc.TavroDisplayDataMode == tddmMultiLine || doc.TavroDisplayDataMode == tddmAll) {
    int n = std::clamp(fSettings.MultiLinesCount, kMinMultiLinesCount, kMaxMultiLinesCount);
    SetItemsGeometry(ClampDocumentLineLength(doc.Display_ItemLines_LineLen, "item"), n);
    const auto& lines = doc.Display_ItemLines;
    size_t first = lines.size() > static_cast<size_t>(n) ? lines.size() - n : 0;
    for (size_t i = first; i < lines.size(); ++i) {
      if (i > first) items += "\r\n";
      items += lines[i];
    }
  }
  if (!doc.TavroDisplayDataOpts.Has(tddmSkipItemLines)) ShowItemsText(items);
}
