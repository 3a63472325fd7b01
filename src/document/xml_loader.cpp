/*
 * Drives a data class's write and read through its loader. GetXMLEx collects root attributes and
 * inner XML from OnGetXMLData; FinishXML then adds the root and optional extra element, runs the
 * encoder, prepends the declaration and may reindent. SetXMLEx reverses this: it decodes, parses
 * and follows an optional path. SetFromXmlNodeEx then checks the root and enters the extra
 * element, and SetXMLRaw clears the data before OnSetXMLData reads.
 */
#include "document/xml_loader.h"

#include <sstream>

#include "infra/text/code_page.h"

namespace {

std::string NodeXml(pugi::xml_node n) {
  std::ostringstream os;
  n.print(os, "", pugi::format_raw);
  return os.str();
}

}  // namespace

void TXMLGetXmlData1::OneTagXML(std::string_view aTagName, std::string_view aTagValue,
                                std::string_view aTagParamsEncoded) {
  fxmlinner += XmlTagRaw(aTagName, aTagValue, aTagParamsEncoded);
}

void TXMLGetXmlData1::OneTagNEncAll(std::string_view aTagName, std::string_view aTagValue,
                                    std::string_view aTagParamsEncoded) {
  fxmlinner += XmlTagEncOmitEmpty(aTagName, aTagValue, aTagParamsEncoded);
}

void TXMLGetXmlData1::OneTagEncAll(std::string_view aTagName, std::string_view aTagValue,
                                   std::string_view aTagParamsEncoded) {
  fxmlinner += XmlTagEnc(aTagName, aTagValue, aTagParamsEncoded);
}

void TXMLGetXmlData1::OneTagXMLN(std::string_view aTagName, std::string_view aTagValue,
                                 std::string_view aTagParamsEncoded) {
  fxmlinner += XmlTagRawOmitEmpty(aTagName, aTagValue, aTagParamsEncoded);
}

void TXMLGetXmlData1::AddOrSetData(TXmlAddOrSetDataMode adatamode, std::string_view adata) {
  switch (adatamode) {
    case xasdmLoadXml: {
      // ClearXmlData runs after parsing but before the root check, so text with no root element
      // still empties the collector, and FinalXmlTagName keeps its earlier value.
      const auto doc = XmlParseText(adata, {});
      const pugi::xml_node root = XmlDocumentElement(*doc);
      ClearXmlData();
      if (!root) return;
      // The parsed root name replaces the loader's name, so FinishXML writes the loaded tag.
      FinalXmlTagName = root.name();
      for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        fxmlattrs.SetAttrib(a.name(), a.value());
      for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) fxmlinner += NodeXml(c);
      break;
    }
    case xasdmSetXmlInner:
      fxmlinner = adata;
      break;
    case xasdmAddXml:
      fxmlinner += adata;
      break;
    case xasdmAddSimpleText:
      // Plain text is escaped with the document's default mode before it is appended.
      fxmlinner += XmlEncodeEnt(adata, eetXMLTagsAndTextAnsi);
      break;
  }
}

TXMLLoaderCustom::~TXMLLoaderCustom() = default;

TDataSender* TXMLLoaderCustom::GetXmlSender(TDataSender* aXmlSender) {
  if (aXmlSender) return aXmlSender;
  if (!fXMLSenderInternal) fXMLSenderInternal = std::make_unique<TDataSender>();
  return fXMLSenderInternal.get();
}

void TXMLLoaderCustom::GetXMLRaw(TDataSender* aXmlSender, TXMLGetXmlData1& aXmlGetData) {
  aXmlSender = GetXmlSender(aXmlSender);
  // The root type attribute is set only when both its name and its value are non-empty. A missing
  // OnGetXMLData throws after that attribute has been added.
  if (RootTypeSet()) aXmlGetData.fxmlattrs.SetAttrib(XmlRootTypeAttrName, fXmlRootType);
  if (!OnGetXMLData) throw ERQBase("OnGetXMLData not set");
  OnGetXMLData(aXmlSender, aXmlGetData);
}

void TXMLLoaderCustom::FinishXML(TDataSender* /*aXmlSender*/, TXMLGetXmlData1& aXmlGetData,
                                 std::string& result, TXmlGetOpts aXmlGetOpts) {
  const TXmlGetRawOpts raw = aXmlGetData.XmlGetRawOpts;
  // Skip, or skip-if-empty with no attributes and no inner XML, gives an empty string with no
  // declaration.
  if (raw.Has(xgroSkip) || (raw.Has(xgroSkipIfEmpty) && !aXmlGetData.HasDataSet())) {
    result.clear();
    return;
  }
  // Inner-only output also bypasses the encoder, the declaration and indentation.
  if (raw.Has(xgroForceInnerOnly) || aXmlGetOpts.Has(xgoNoRoot)) {
    result = aXmlGetData.fxmlinner;
    return;
  }
  const std::string& rootName = aXmlGetData.FinalXmlTagName;
  // With an extra tag name, the root attributes go on the extra element and the root gets none:
  // root r with extra items gives r wrapping items, which holds the inner XML.
  if (!fXMLItemsParentExtraTagName.empty()) {
    const std::string extra = XmlTagRaw(fXMLItemsParentExtraTagName, aXmlGetData.fxmlinner,
                                        aXmlGetData.Getxmlattribsasstr());
    result = XmlTagRaw(rootName, extra);
  } else {
    result = XmlTagRaw(rootName, aXmlGetData.fxmlinner, aXmlGetData.Getxmlattribsasstr());
  }
  // Encoding runs on the whole element before the declaration is prepended, so the declaration
  // stays outside the encoded text. The loader's root name is passed, not FinalXmlTagName.
  if (fDataEncoder && !aXmlGetOpts.Has(xgoIgnoreEncoder) &&
      !XMLClassOptions.Has(xcoIgnoreEncoder)) {
    // As built: a failed encoding leaves the text as the encoder left it.
    fDataEncoder->PrepareData(fXmlRootName, result, pdEncode);
  }
  if (!aXmlGetOpts.Has(xgoNoHeader)) result = XmlDeclaration(XMLEncoding) + result;
  if (aXmlGetOpts.Has(xgoIndentOnFinish)) {
    pugi::xml_document doc;
    const unsigned flags =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
    // If the text does not reparse, result stays unindented. The declaration, comments and
    // processing instructions are parsed as nodes, so saving writes them back;
    // format_no_declaration only stops pugixml from adding a declaration of its own.
    if (doc.load_buffer(result.data(), result.size(), flags, pugi::encoding_utf8)) {
      std::ostringstream os;
      doc.save(os, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
      std::string indented = os.str();
      while (!indented.empty() && indented.back() == '\n') indented.pop_back();
      result = std::move(indented);
    }
  }
}

void TXMLLoaderCustom::GetXMLEx(TDataSender* aXmlSender, TXmlGetOpts aXmlGetOpts,
                                std::string& result, TXmlGetRawOpts aXmlGetRawOpts) {
  TXMLGetXmlData1 data(fXmlRootName);
  data.XmlGetRawOpts = aXmlGetRawOpts;
  GetXMLRaw(aXmlSender, data);
  FinishXML(aXmlSender, data, result, aXmlGetOpts);
}

std::string TXMLLoaderCustom::XMLWithHeader(TDataSender* aXmlSender) {
  std::string r;
  GetXMLEx(aXmlSender, {}, r);
  return r;
}

std::string TXMLLoaderCustom::XMLNoHeader(TDataSender* aXmlSender) {
  std::string r;
  GetXMLEx(aXmlSender, {xgoNoHeader}, r);
  return r;
}

std::string TXMLLoaderCustom::XMLNoHeaderNiceEasy() {
  std::string r;
  GetXMLEx(nullptr, {xgoNoHeader, xgoIndentOnFinish}, r);
  return r;
}

bool TXMLLoaderCustom::SetXMLEx(TDataSender* aXmlSender, std::string_view value,
                                TXmlSetOpts aXmlSetOpts, TXmlLoadOptions aXmlLoadOpts,
                                std::string_view aPathToRoot, bool aPathIncludeRoot) {
  // Empty input clears the data and returns false, or throws when xloEmptyException is set.
  if (value.empty()) {
    if (aXmlLoadOpts.Has(xloEmptyException)) throw ERQBase("Xml Doc Is Empty");
    ClearData();
    return false;
  }
  std::string decoded;
  if (fDataEncoder && !XMLClassOptions.Has(xcoIgnoreEncoder)) {
    if (!fDataEncoder->DecodeData(fXmlRootName, value, decoded)) {
      ClearData();
      return false;
    }
    // value now views decoded, which lives until the function returns, so the parse reads the
    // decoded text.
    value = decoded;
  }
  const auto doc = XmlParseText(value, aXmlLoadOpts);
  pugi::xml_node element = XmlDocumentElement(*doc);
  if (!element) {
    ClearData();
    return false;
  }
  // With aPathIncludeRoot the path starts at the document node, so its first step names the root
  // element itself.
  if (!aPathToRoot.empty())
    element = XmlNodePath(aPathIncludeRoot ? pugi::xml_node(*doc) : element, aPathToRoot);
  SetFromXmlNodeEx(aXmlSender, element, aXmlSetOpts);
  // Returns whether an element was there to read; the result of SetFromXmlNodeEx is not used.
  return !element.empty();
}

bool TXMLLoaderCustom::SetXMLNoException(TDataSender* aXmlSender, std::string_view value) {
  try {
    return SetXML(aXmlSender, value);
  } catch (const std::exception&) {
    // The caller asked for a plain yes/no instead of the parse error.
    return false;
  }
}

bool TXMLLoaderCustom::SetFromXmlNodeEx(TDataSender* aXmlSender, pugi::xml_node item,
                                        TXmlSetOpts aXmlSetOpts) {
  if (!item && aXmlSetOpts.Has(xsoExceptionNodeNil)) throw ERQBase("Unknown Xml Source (Node Nil)");
  // A null item fails the name check, and the type attribute is compared only when RootTypeSet
  // holds. A mismatch throws under either bad-source option; otherwise it clears the data and
  // returns false.
  if (!XMLClassOptions.Has(xcoIgnoreMainTagNameForced) && !aXmlSetOpts.Has(xsoIgnoreMainTagName)) {
    bool ok = item && AsciiIEquals(item.name(), fXmlRootName);
    if (ok && RootTypeSet())
      ok = AsciiIEquals(::StrAttribFromNodeDef(item, XmlRootTypeAttrName), fXmlRootType);
    if (!ok) {
      if (XMLClassOptions.Has(xcoExceptionBadSource) || aXmlSetOpts.Has(xsoExceptionBadSource))
        throw ERQBase("Unknown Xml Source (TagName Or TypeAttrib)");
      ClearData();
      return false;
    }
  }
  aXmlSender = GetXmlSender(aXmlSender);
  // The extra element is looked up after the root check, so that check applies to the outer
  // element.
  if (!aXmlSetOpts.Has(xsoIgnoreItemsRootExtraTagName) && !fXMLItemsParentExtraTagName.empty())
    item = XmlFindChild(item, fXMLItemsParentExtraTagName);
  TXMLSetXmlData1 data(fXmlRootName, item);
  data.XmlSetOpts = aXmlSetOpts;
  SetXMLRaw(aXmlSender, data);
  return true;
}

void TXMLLoaderCustom::SetXMLRaw(TDataSender* aXmlSender, TXMLSetXmlData1& aXmlSetData) {
  // Clearing first means fields absent from the element end up in their cleared state.
  ClearData();
  if (!OnSetXMLData) throw ERQBase("OnSetXMLData not set");
  OnSetXMLData(aXmlSender, aXmlSetData);
}

bool TXMLLoaderCustom::SetFromXmlChildNode(TDataSender* aXmlSender, pugi::xml_node item,
                                           std::string_view childname) {
  return SetFromXmlNode(aXmlSender, XmlFindChild(item, childname));
}

bool TXMLLoaderCustom::SetFromXmlChildNodeUsingRootName(TDataSender* aXmlSender,
                                                        pugi::xml_node item) {
  pugi::xml_node found;
  // The first element child that matches the root name, and the root type when one is set, is
  // read. If none is found, a null node is passed, and it fails the root check.
  for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || !AsciiIEquals(n.name(), fXmlRootName)) continue;
    if (RootTypeSet()) {
      const pugi::xml_attribute a = XmlFindAttrib(n, XmlRootTypeAttrName);
      if (!a || !AsciiIEquals(a.value(), fXmlRootType)) continue;
    }
    found = n;
    break;
  }
  return SetFromXmlNode(aXmlSender, found);
}

bool TXMLLoaderCustom::SetFromXmlNodePath(TDataSender* aXmlSender, pugi::xml_node item,
                                          std::string_view aPathToRoot, bool aPathIncludeRoot) {
  pugi::xml_node start = item;
  // Starting at the parent lets the path name item itself as its first step.
  if (aPathIncludeRoot && item) start = item.parent();
  return SetFromXmlNode(aXmlSender, XmlNodePath(start, aPathToRoot));
}

bool TXMLLoaderCustom::AssignUsingXML(TDataSender* aXmlSender, TXMLLoaderCustom& asource) {
  std::string text;
  // The source writes without a declaration or encoding, and this loader ignores its own encoder
  // for the read. The saved options are restored both on return and on an exception.
  asource.GetXMLEx(aXmlSender, {xgoNoHeader, xgoIgnoreEncoder}, text);
  const TXMLClassOptions saved = XMLClassOptions;
  XMLClassOptions.Include(xcoIgnoreEncoder);  // the text was written without encoding
  try {
    const bool ok = SetXMLEx(aXmlSender, text, {}, {xloPreserveWhiteSpace});
    XMLClassOptions = saved;
    return ok;
  } catch (...) {
    XMLClassOptions = saved;
    throw;
  }
}

// The callbacks capture this and are called later by the loader, so they reach the concrete
// class's overrides. The owned loader is freed together with this object.
TXmlClassLoaderBase::TXmlClassLoaderBase() : fXMLLoader(std::make_unique<TXMLLoaderCustom>()) {
  fXMLLoader->OnGetXMLData = [this](TDataSender* s, TXMLGetXmlData1& d) { GetXMLData(s, d); };
  fXMLLoader->OnSetXMLData = [this](TDataSender* s, TXMLSetXmlData1& d) { SetXMLData(s, d); };
  fXMLLoader->OnClearDataOnSetXml = [this]() { Clear(); };
}
