/*
 * Encodes a loader's finished text into a secured element wrapped in a root tag with type and
 * description attributes, and decodes such text through SecuredElementDecode. A failed encode or
 * decode returns false and leaves xmldata unchanged.
 */
#include "document/xml_data_encoder_secured.h"

#include "document/xml_text.h"

bool TXMLDataEncoderSecured::PrepareData(const std::string& tagname, std::string& xmldata,
                                         TPrepareDirection aDirection) {
  if (aDirection == pdDecode) {
    std::string payload;
    // The payload is built separately, so xmldata is replaced only when decoding succeeds.
    if (!DecodeData(tagname, xmldata, payload)) return false;
    xmldata = std::move(payload);
    return true;
  }
  std::string element;
  if (!fCoder.Encode(xmldata, tagname, element)) return false;
  std::string attrs = XmlAttrib("type", "base");
  XmlAppendAttrib(attrs, "description", Description);
  xmldata = XmlTagRaw(tagname, element, attrs);
  return true;
}

bool TXMLDataEncoderSecured::DecodeData(const std::string& tagname, std::string_view text,
                                        std::string& out) {
  return SecuredElementDecode(text, tagname, tagname, out);
}
