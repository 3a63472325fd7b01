#pragma once
// Text-level XML builders: tags, attributes, the attribute list of an element being written,
// string lists as elements, the declaration, and comma-separated option lists.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/xml_entity.h"
#include "infra/enum_set.h"

// Flags of XmlBuildTag.
enum : unsigned {
  xtfOmitEmpty = 1,   // empty value and no attributes give nothing
  xtfFullForm = 2,    // always <t>v</t>, even for an empty value
  xtfTrim = 4,        // trim the value (blanks and control characters)
  xtfNothing = 8,     // give nothing
  xtfValueEmpty = 16  // treat the value as empty
};

// <name attrs>escaped value</name>, <name attrs/> or "" by the flags; attrs already escaped.
std::string XmlBuildTag(std::string_view name, std::string_view value, std::string_view attrs,
                        TEncodeEntType mode, unsigned flags);
// The variants the document uses.
inline std::string XmlTagEncOmitEmpty(std::string_view n, std::string_view v,
                                      std::string_view a = {}) {
  return XmlBuildTag(n, v, a, eetXMLTagsAndTextAnsi, xtfOmitEmpty);
}
inline std::string XmlTagEnc(std::string_view n, std::string_view v, std::string_view a = {}) {
  return XmlBuildTag(n, v, a, eetXMLTagsAndTextAnsi, 0);
}
inline std::string XmlTagRaw(std::string_view n, std::string_view v, std::string_view a = {}) {
  return XmlBuildTag(n, v, a, eetNone, 0);
}
inline std::string XmlTagRawOmitEmpty(std::string_view n, std::string_view v,
                                      std::string_view a = {}) {
  return XmlBuildTag(n, v, a, eetNone, xtfOmitEmpty);
}

// name="value" with the value escaped (mode 5); empty name gives "".
std::string XmlAttrib(std::string_view name, std::string_view value);
// Appends name="value" to an attribute text (one blank between); an empty value adds
// nothing unless forced.
void XmlAppendAttrib(std::string& attrs, std::string_view name, std::string_view value,
                     bool force = false);

// <?xml version="1.0" encoding="…"?>, or without encoding when the name is empty.
std::string XmlDeclaration(std::string_view encoding);

// Ordered attribute list of an element being written; names compare without ASCII case.
class TXMLAttributesSL {
 public:
  void SetAttrib(std::string_view name, std::string_view value);
  void SetAttribEx(std::string_view name, std::string_view value, bool addIfEmpty);
  // name="value" pairs joined by one blank, values escaped in mode 5.
  std::string GetAttribsEncAll(bool skipEmpty = false) const;
  size_t Count() const { return fattrs.size(); }
  void Clear() { fattrs.clear(); }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return fattrs; }

 private:
  std::vector<std::pair<std::string, std::string>> fattrs;
};

enum TStringsToXMLOption : uint8_t {
  stxSkipEmpty,
  stxDontEncodeXML,
  stxDontIncludeRoot,
  stxNameAsAttrib,
  stxValueAsAttrib,
  stxEmptyNoShort,
  stxAddIndexAttrAlways,
  stxValueAsAttribIcnludeEmpty,
  stxHeadersToXmlFieldName
};
using TStringsToXMLOptions = TEnumSet<TStringsToXMLOption>;
enum TStringsToXMLMode : uint8_t { stxmNameValue, stxmFullDataAsIndex };

// Writes a string list as elements. Only the index mode is implemented: every string
// becomes <item index="i">text</item>.
class TStringsToXML {
 public:
  void StringsDataToXML(const std::vector<std::string>& adata, std::string& result) const;

  TXMLAttributesSL fRootTagAttribs;
  std::string RootTagName = "doc";
  std::string ItemTagNameDef = "record";
  TStringsToXMLOptions StringsToXMLOptions;
  TEncodeEntType StringsToXMLEncodeEntType = eetXMLTagsAndTextAnsi;
  TStringsToXMLMode StringsToXMLMode = stxmNameValue;
};

// The <line index="i"> elements of a line list (index mode, no root, short empty form).
std::string XmlLinesToXml(const std::vector<std::string>& lines, std::string_view itemTag = "line");

// Adds a name to a "," list unless present (case-insensitive); separators at both ends go.
void AddToSeparatedList(std::string& list, std::string_view name, char sep = ',');
// Whether the trimmed name is a whole item of the trimmed list (case-insensitive).
bool IsInSeparatedList(std::string_view list, std::string_view name, char sep = ',');
