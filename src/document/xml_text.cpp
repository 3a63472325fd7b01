/*
 * Builds XML as plain text. XmlBuildTag makes one element from a name, a value it escapes and
 * attribute text that is already finished. XmlAttrib and XmlAppendAttrib produce that attribute
 * text, and TXMLAttributesSL keeps name/value pairs until GetAttribsEncAll joins them.
 * TStringsToXML turns a string list into one element per string, optionally inside a root element
 * that takes the joined items unescaped. The separated-list helpers keep comma-style option lists
 * free of duplicates.
 */
#include "document/xml_text.h"

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

std::string XmlBuildTag(std::string_view name, std::string_view value, std::string_view attrs,
                        TEncodeEntType mode, unsigned flags) {
  if (name.empty() || (flags & xtfNothing)) return {};
  if (flags & xtfValueEmpty) value = {};
  if (flags & xtfTrim) value = TrimControl(value);
  const std::string v = XmlEncodeEnt(value, mode);
  // The empty test runs on the trimmed and escaped value, so with xtfTrim a value of only blanks
  // and no attributes gives "".
  if ((flags & xtfOmitEmpty) && v.empty() && attrs.empty()) return {};
  std::string out;
  // Beyond the name twice, attrs and value, this leaves room for "<", the blank before attrs, ">",
  // "</" and the closing ">", which is 6 characters.
  out.reserve(name.size() * 2 + attrs.size() + v.size() + 6);
  out += '<';
  out += name;
  if (!attrs.empty()) {
    out += ' ';
    out += attrs;
  }
  // An empty value without xtfFullForm gives the short form, e.g. <t a="1"/>.
  if (v.empty() && !(flags & xtfFullForm)) {
    out += "/>";
    return out;
  }
  out += '>';
  out += v;
  out += "</";
  out += name;
  out += '>';
  return out;
}

std::string XmlAttrib(std::string_view name, std::string_view value) {
  if (name.empty()) return {};
  std::string v = XmlEncodeEnt(value, eetXMLTagsAndTextAnsi);
  std::string out(name);
  out += "=\"";
  for (char c : v) {  // mode 5 leaves no quote, but keep the quoting rule whole
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void XmlAppendAttrib(std::string& attrs, std::string_view name, std::string_view value,
                     bool force) {
  if (value.empty() && !force) return;
  const std::string a = XmlAttrib(name, value);
  if (a.empty()) return;
  if (!attrs.empty()) attrs += ' ';
  attrs += a;
}

std::string XmlDeclaration(std::string_view encoding) {
  if (encoding.empty()) return "<?xml version=\"1.0\"?>";
  std::string out = "<?xml version=\"1.0\" encoding=\"";
  out += encoding;
  out += "\"?>";
  return out;
}

void TXMLAttributesSL::SetAttrib(std::string_view name, std::string_view value) {
  for (auto& [n, v] : fattrs) {
    // A name already present keeps its first position and its first spelling; only the value
    // changes.
    if (AsciiIEquals(n, name)) {
      v = value;
      return;
    }
  }
  fattrs.emplace_back(std::string(name), std::string(value));
}

void TXMLAttributesSL::SetAttribEx(std::string_view name, std::string_view value, bool addIfEmpty) {
  if (!value.empty() || addIfEmpty) SetAttrib(name, value);
}

std::string TXMLAttributesSL::GetAttribsEncAll(bool skipEmpty) const {
  std::string out;
  for (const auto& [n, v] : fattrs) {
    if (skipEmpty && v.empty()) continue;
    // Forced, so an empty value still gives name="" unless skipEmpty is set; an empty name still
    // gives nothing.
    XmlAppendAttrib(out, n, v, true);
  }
  return out;
}

void TStringsToXML::StringsDataToXML(const std::vector<std::string>& adata,
                                     std::string& result) const {
  const auto& o = StringsToXMLOptions;
  const TEncodeEntType mode = o.Has(stxDontEncodeXML) ? eetNone : StringsToXMLEncodeEntType;
  const unsigned flags = o.Has(stxEmptyNoShort) ? static_cast<unsigned>(xtfFullForm) : 0u;
  std::string items;
  for (size_t i = 0; i < adata.size(); ++i) {
    if (o.Has(stxSkipEmpty) && adata[i].empty()) continue;
    // The index is the position in adata, so skipped empty strings leave gaps in the numbering.
    const std::string attrs = XmlAttrib("index", std::to_string(i));
    items += XmlBuildTag(ItemTagNameDef, adata[i], attrs, mode, flags);
  }
  // The root takes its content with eetNone because every item was escaped already; an empty list
  // gives the short form of the root.
  if (o.Has(stxDontIncludeRoot))
    result = std::move(items);
  else
    result = XmlBuildTag(RootTagName, items, fRootTagAttribs.GetAttribsEncAll(), eetNone, 0);
}

std::string XmlLinesToXml(const std::vector<std::string>& lines, std::string_view itemTag) {
  TStringsToXML w;
  w.ItemTagNameDef = std::string(itemTag);
  w.StringsToXMLMode = stxmFullDataAsIndex;
  w.StringsToXMLOptions = {stxDontIncludeRoot};
  std::string out;
  w.StringsDataToXML(lines, out);
  return out;
}

void AddToSeparatedList(std::string& list, std::string_view name, char sep) {
  if (!name.empty() && !IsInSeparatedList(list, name, sep)) {
    if (!list.empty()) list += sep;
    list += name;
  }
  // Separators at the ends are trimmed even when nothing was added, e.g. ",a,b," becomes "a,b".
  size_t b = 0, e = list.size();
  while (b < e && list[b] == sep) ++b;
  while (e > b && list[e - 1] == sep) --e;
  list = list.substr(b, e - b);
}

bool IsInSeparatedList(std::string_view list, std::string_view name, char sep) {
  // Both sides are wrapped in separators so only whole items match: ",ab,c," does not contain
  // ",b,". Only the ends are trimmed, so a blank after an inner separator stays part of that item.
  std::string l(1, sep);
  l += AsciiLower(TrimControl(list));
  l += sep;
  std::string n(1, sep);
  n += AsciiLower(TrimControl(name));
  n += sep;
  return l.find(n) != std::string::npos;
}
