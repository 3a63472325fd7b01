#include "app/received_payload.h"

#include "app/pole/pole_text.h"
#include "app/pole/shown_text.h"
#include "app/sale/sale_reader.h"
#include "document/tavro_display_xml.h"
#include "document/xml_parse.h"
#include "infra/text/code_page.h"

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

bool DecodeDisplayDocument(std::string_view payload, TReceivedPayload& out) {
  out.Kind = TReceivedPayload::rpkDataError;
  if (!IsValidUtf8(payload)) return true;
  if (!LooksLikeXmlDocument(payload)) return false;
  try {
    TTavroDisplayXml doc;
    if (!doc.ReadDocument(payload)) return true;
    TDocumentModel& m = out.Document;
    m.SecurityData = std::move(doc.TD_SecurityData);
    m.ItemLinesMode =
        doc.TavroDisplayDataMode == tddmMultiLine || doc.TavroDisplayDataMode == tddmAll;
    m.SkipDisplay = doc.TavroDisplayDataOpts.Has(tddmSkipDisplay);
    m.SkipItemLines = doc.TavroDisplayDataOpts.Has(tddmSkipItemLines);
    m.DisplayText = std::move(doc.Display_Text);
    m.DisplayTextLineLen = doc.Display_Text_LineLen;
    m.ItemLines = std::move(doc.Display_ItemLines);
    m.ItemLinesLineLen = doc.Display_ItemLines_LineLen;
    if (doc.TavroDisplayDataMode == tddmDataMode || doc.TavroDisplayDataMode == tddmAll)
      m.Sale = ReadSaleDocument(doc.DspItemList, doc.DspBonOut);
    m.Payment = PaymentFactsFromDocument(doc);
    out.Kind = TReceivedPayload::rpkDocument;
  } catch (const std::exception&) {
    out.Error = std::current_exception();  // logged where the document is applied
  }
  return true;
}

namespace {

// Everything but Raw; true when the payload is pole text (Raw is wanted then).
bool DecodeWithoutRaw(std::string_view payload, TReceivedPayload& out) {
  if (payload.find("<tavrodisplay") != std::string_view::npos &&
      DecodeDisplayDocument(payload, out))
    return false;
  out.Kind = TReceivedPayload::rpkPoleText;
  try {
    // Only what the band can show is converted: a body of megabytes costs no copy here.
    out.PoleText = PoleTextDisplayText(DecodePoleText(payload, kMaxShownLineChars));
  } catch (...) {
    out.Error = std::current_exception();  // raised where the plain rules are applied
  }
  return true;
}

}  // namespace

TReceivedPayload DecodeReceivedPayload(std::string_view payload) {
  TReceivedPayload out;
  if (DecodeWithoutRaw(payload, out)) out.Raw = std::string(payload);
  return out;
}

TReceivedPayload DecodeOwnedPayload(std::string payload) {
  TReceivedPayload out;
  if (DecodeWithoutRaw(payload, out)) out.Raw = std::move(payload);
  return out;
}
