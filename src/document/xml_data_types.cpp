/*
 * Typed field values keep a state that SetAsText, SetNull and Clear maintain. Each field writes
 * itself into a get collector as a child element or root attribute, and reads itself back from the
 * first matching one. The list owns its fields in insertion order, and the data-list class follows
 * that order in both directions.
 */
#include "document/xml_data_types.h"

#include "document/xml_numbers.h"
#include "infra/text/code_page.h"

void TObjDataCustom::Clear() {
  datastate = xdsNone;
  ClearValue();
}

// On a failed parse the value is cleared before the state becomes xdsBadValue, so no earlier value
// survives. With bit 0 set, the exception is raised before either of those steps.
void TObjDataCustom::SetAsText(std::string_view text) {
  if (TrySetText(text)) {
    datastate = xdsOK;
    return;
  }
  if (DataObjOpts & kDataObjOptExceptionOnBadValue)
    throw ERQBase("Error Bad Value " + std::string(text));
  ClearValue();
  datastate = xdsBadValue;
}

void TObjDataCustom::SetNull() {
  ClearValue();
  datastate = xdsNullOrNonText;
}

bool TXMLInteger::TrySetText(std::string_view text) {
  return TryParseInt32(text, fValue);
}

std::string TXMLExtended::GetAsText() const {
  return FormatFloatAuto8(fValue);
}

bool TXMLExtended::TrySetText(std::string_view text) {
  return TryParseLenientFloat(text, fValue);
}

void TXMLDataCustom::CheckName() const {
  if (fDataName.empty()) throw ERQBase("TXmlData xml name not defined");
}

std::string TXMLDataCustom::ElementAttribs() const {
  std::string a;
  if (!fTypeAttrName.empty()) XmlAppendAttrib(a, fTypeAttrName, fTypeAttrValue);
  if (!fModeAttrName.empty()) XmlAppendAttrib(a, fModeAttrName, fModeAttrValue);
  return a;
}

void TXMLDataCustom::WriteXml(TXMLGetXmlData1& aData) const {
  CheckName();
  // Skip-zero only suppresses fields that hold a value. An OK or null integer or number that is
  // zero writes nothing, because SetNull clears it to 0. An unset or bad field still follows the
  // get mode below, and a string never counts as zero.
  if (XMLDataOpts.Has(xdoGetXmlSkipZero) && datastate != xdsNone && datastate != xdsBadValue &&
      IsZero())
    return;
  if (XMLStoreType == xstAttribute) {
    if (IsValid()) aData.fxmlattrs.SetAttrib(fDataName, GetAsText());
    return;
  }
  // Raw-XML and custom fields write their text unescaped, and every other element field escapes
  // markup and non-ASCII characters.
  const TEncodeEntType mode = (XMLStoreType == xstChildNodeXml || XMLStoreType == xstCustom)
                                  ? eetNone
                                  : eetXMLTagsAndTextAnsi;
  const std::string attrs = ElementAttribs();
  const bool set = datastate == xdsOK || datastate == xdsNullOrNonText;
  switch (XMLGetMode) {
    case xgmIfSet:
      // A null field writes its current text like a valid one.
      if (set) aData.fxmlinner += XmlBuildTag(fDataName, GetAsText(), attrs, mode, xtfOmitEmpty);
      break;
    // In this mode only a null field gets an empty tag; an unset or bad field writes nothing.
    case xgmIfSetOrEmpty:
      if (datastate == xdsOK)
        aData.fxmlinner += XmlBuildTag(fDataName, GetAsText(), attrs, mode, xtfFullForm);
      else if (datastate == xdsNullOrNonText)
        aData.fxmlinner += XmlBuildTag(fDataName, {}, attrs, mode, 0);
      break;
    // Every state except OK writes an empty element here, so a null field is written without its
    // text.
    case xgmAlways:
      aData.fxmlinner +=
          XmlBuildTag(fDataName, datastate == xdsOK ? GetAsText() : std::string(), attrs, mode, 0);
      break;
  }
}

void TXMLDataCustom::ReadXml(pugi::xml_node element) {
  // Clearing first means a missing attribute or element leaves the field unset (xdsNone) instead
  // of keeping an old value.
  Clear();
  CheckName();
  if (XMLStoreType == xstAttribute) {
    const pugi::xml_attribute a = XmlFindAttribI(element, fDataName);
    if (a) SetAsText(a.value());
    return;
  }
  pugi::xml_node node;
  for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
    // Names and attribute values match case-insensitively and the first fitting child wins, so
    // later duplicates are ignored.
    if (n.type() != pugi::node_element || !AsciiIEquals(n.name(), fDataName)) continue;
    if (!fTypeAttrName.empty() &&
        !AsciiIEquals(::StrAttribFromNodeDef(n, fTypeAttrName), fTypeAttrValue))
      continue;
    if (!fModeAttrName.empty() &&
        !AsciiIEquals(::StrAttribFromNodeDef(n, fModeAttrName), fModeAttrValue))
      continue;
    node = n;
    break;
  }
  if (!node) return;
  if (XMLStoreType == xstCustom) {
    ReadCustom(node);
    return;
  }
  // Only a single text or CDATA child yields a value, so <a/> or <a><b/></a> sets the field null.
  const pugi::xml_node child = node.first_child();
  const bool oneText = child && !child.next_sibling() &&
                       (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
  if (oneText)
    SetAsText(XmlNodeText(node));
  else
    SetNull();
}

TXMLDataCustom* TXMLDataCustomList::Find(std::string_view aDataName) const {
  for (const auto& f : fItems)
    if (f->fDataName == aDataName) return f.get();
  return nullptr;
}

void TXMLDataCustomList::CheckDuplicate(std::string_view aDataName) const {
  if (Find(aDataName)) throw ERQBase("Duplicate Item: NodeName=" + std::string(aDataName));
}

void TXmlLoaderDatalistCustom::GetXMLData(TDataSender*, TXMLGetXmlData1& aData) {
  for (size_t i = 0; i < fDataList.Count(); ++i) fDataList[i].WriteXml(aData);
}

void TXmlLoaderDatalistCustom::SetXMLData(TDataSender*, TXMLSetXmlData1& aData) {
  for (size_t i = 0; i < fDataList.Count(); ++i) {
    TXMLDataCustom& f = fDataList[i];
    // xstChildNodeXml fields are written by GetXMLData but are not read back here.
    if (f.XMLStoreType == xstChildNodeXml) continue;
    f.ReadXml(aData.item);
  }
}
