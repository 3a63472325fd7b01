/*
 * Maps the display document between its fields and XML. GetXMLData writes the ver and mode
 * attributes, the sec and settings tags and the display lines, then, depending on the mode, the
 * item lines or the nested item list and receipt. SetXMLData reads the same shape back. The loader
 * carries the secured encoder set up in the constructor, so WriteDocument produces the wrapped
 * message while InnerXml bypasses the encoder. FillDisplayDocument and MakeDisplayDocument build a
 * document from plain content on the sending side.
 */
#include "document/tavro_display_xml.h"

#include "infra/secure/secured_text.h"
#include "infra/text/code_page.h"

namespace {

// Indexed by TTavroDisplayDataMode. The default mode has the empty text, so a missing or empty
// mode attribute reads back as tddmDefault.
constexpr const char* kModeTexts[] = {"", "multi", "data", "all"};
// Indexed by TTavroDisplayDataOpt; these are the names that go, joined by commas, into the options
// tag.
constexpr const char* kOptTexts[] = {"skip_display", "skip_itemlines"};

// Line list rule: <line index="i"> children, later duplicates win, gaps stay empty.
void ReadLines(pugi::xml_node container, std::vector<std::string>& lines) {
  // Cleared first, so a missing container (a null node, whose first_child is also null) leaves an
  // empty list.
  lines.clear();
  // Room for a typical document's lines at once, instead of growing line by line.
  if (container) lines.reserve(16);
  for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || !NameIEquals(n.name(), "line")) continue;
    const pugi::xml_attribute a = XmlFindAttrib(n, "index");
    int32_t index = 0;
    // A child is dropped silently when its index is missing, unparseable or outside
    // 0..kMaxLineIndex.
    if (!a || !TryParseInt32(a.value(), index) || index < 0 || index > kMaxLineIndex) continue;
    // The list grows to the highest index seen. Lines at indices 2 and 0 give three entries, with
    // entry 1 left empty.
    if (lines.size() <= static_cast<size_t>(index)) lines.resize(static_cast<size_t>(index) + 1);
    lines[static_cast<size_t>(index)] = XmlNodeText(n);
  }
}

}  // namespace

const char* TavroDisplayDataModeText(TTavroDisplayDataMode mode) {
  return mode <= tddmAll ? kModeTexts[mode] : "";
}

TTavroDisplayXml::TTavroDisplayXml() {
  fXMLLoader->SetXMLRootName("tavrodisplay");
  // The encoder is created before Clear and shared with the loader, which applies it when the
  // whole document is written or read. SecuredEncoder exposes the same object.
  fEncoder = std::make_shared<TXMLDataEncoderSecured>();
  fXMLLoader->AssignEncoder(fEncoder);
  Clear();
}

void TTavroDisplayXml::Clear() {
  DspItemList.Clear();
  DspBonOut.Clear();
  TD_SecurityData.clear();
  TavroDisplayDataMode = tddmDefault;
  TavroDisplayDataOpts = {};
  Display_ItemLines_MaxLines = -1;
  Display_Text.clear();
  Display_ItemLines.clear();
  // The two line lengths are kept: a read assigns them.
}

void TTavroDisplayXml::GetXMLData(TDataSender* aSender, TXMLGetXmlData1& d) {
  d.AddXMLAttribEncNAll("ver", "1");
  d.AddXMLAttribEncNAll("mode", TavroDisplayDataModeText(TavroDisplayDataMode));
  d.OneTagXML("sec", XmlTagEncOmitEmpty("chk", TD_SecurityData));
  std::string opts;
  // Options are walked in value order, so when both are set the text is
  // "skip_display,skip_itemlines".
  for (uint8_t o = tddmSkipDisplay; o <= tddmSkipItemLines; ++o)
    if (TavroDisplayDataOpts.Has(static_cast<TTavroDisplayDataOpt>(o))) {
      if (!opts.empty()) opts += ',';
      opts += kOptTexts[o];
    }
  d.OneTagXMLN("settings", XmlTagEncOmitEmpty("options", opts));
  const std::string display = XmlLinesToXml(Display_Text);
  // The display tag is left out when there are no lines, and len is written only when it is
  // positive.
  if (!display.empty()) {
    std::string a;
    if (Display_Text_LineLen > 0) XmlAppendAttrib(a, "len", std::to_string(Display_Text_LineLen));
    d.OneTagXML("display", display, a);
  }
  const TTavroDisplayDataMode m = TavroDisplayDataMode;
  // Item lines are written only in modes multi and all. When written, maxlin is included even at
  // its -1 default.
  if (m == tddmMultiLine || m == tddmAll) {
    const std::string lines = XmlLinesToXml(Display_ItemLines);
    if (!lines.empty()) {
      std::string a;
      if (Display_ItemLines_LineLen > 0)
        XmlAppendAttrib(a, "len", std::to_string(Display_ItemLines_LineLen));
      XmlAppendAttrib(a, "maxlin", std::to_string(Display_ItemLines_MaxLines));
      d.OneTagXML("lines", lines, a);
    }
  }
  // In modes data and all, the item list and the receipt are appended as nested XML under their
  // own root names.
  if (m == tddmDataMode || m == tddmAll) {
    d.fxmlinner += DspItemList.XmlLoader().XMLNoHeader(aSender);
    d.fxmlinner += DspBonOut.XmlLoader().XMLNoHeader(aSender);
  }
}

void TTavroDisplayXml::SetXMLData(TDataSender* aSender, TXMLSetXmlData1& d) {
  const pugi::xml_node root = d.item;
  const std::string modeText = d.StrAttribFromNodeDef("mode");
  // An unknown mode text falls back to tddmDefault. The comparison ignores ASCII case.
  TavroDisplayDataMode = tddmDefault;
  for (uint8_t m = tddmDefault; m <= tddmAll; ++m)
    if (AsciiIEquals(modeText, kModeTexts[m])) {
      TavroDisplayDataMode = static_cast<TTavroDisplayDataMode>(m);
      break;
    }
  if (const pugi::xml_node sec = XmlFindChild(root, "sec"))
    TD_SecurityData = StrFromChildNode(sec, "chk");
  if (const pugi::xml_node settings = XmlFindChild(root, "settings")) {
    const std::string opts = StrFromChildNode(settings, "options");
    for (uint8_t o = tddmSkipDisplay; o <= tddmSkipItemLines; ++o)
      if (IsInSeparatedList(opts, kOptTexts[o]))
        TavroDisplayDataOpts.Include(static_cast<TTavroDisplayDataOpt>(o));
  }
  const pugi::xml_node display = XmlFindChild(root, "display");
  ReadLines(display, Display_Text);
  Display_Text_LineLen = XmlAttribUInt32(display, "len");
  const TTavroDisplayDataMode m = TavroDisplayDataMode;
  // Reading mirrors GetXMLData: item lines and the nested lists are read only in the modes that
  // write them. A document in default mode ignores them even when they are present.
  if (m == tddmMultiLine || m == tddmAll) {
    const pugi::xml_node lines = XmlFindChild(root, "lines");
    ReadLines(lines, Display_ItemLines);
    Display_ItemLines_LineLen = XmlAttribUInt32(lines, "len");
    Display_ItemLines_MaxLines = XmlAttribUInt32(lines, "maxlin");
  }
  if (m == tddmDataMode || m == tddmAll) {
    DspItemList.XmlLoader().SetFromXmlChildNodeUsingRootName(aSender, root);
    DspBonOut.XmlLoader().SetFromXmlChildNode(aSender, root, "bonoutxml");
  }
}

bool TTavroDisplayXml::ReadDocument(std::string_view text) {
  // No sender is passed. Whitespace is preserved so that line text keeps its leading and trailing
  // blanks.
  return fXMLLoader->SetXMLEx(nullptr, text, {}, {xloPreserveWhiteSpace});
}

std::string TTavroDisplayXml::WriteDocument(bool withHeader) {
  return withHeader ? fXMLLoader->XMLWithHeader() : fXMLLoader->XMLNoHeader();
}

std::string TTavroDisplayXml::InnerXml() {
  std::string r;
  // xgoIgnoreEncoder skips the secured wrapping, so this returns the inner document as GetXMLData
  // builds it.
  fXMLLoader->GetXMLEx(nullptr, {xgoNoHeader, xgoIgnoreEncoder}, r);
  return r;
}

void FillDisplayDocument(TTavroDisplayXml& doc, const TDisplayDocumentContent& c) {
  // An empty access code leaves the security data empty instead of encoding an empty string.
  doc.TD_SecurityData =
      c.AccessCode.empty() ? std::string() : SecuredTextEncode(c.AccessCode, c.SecuredTextKey);
  doc.TavroDisplayDataMode = c.Mode;
  doc.TavroDisplayDataOpts = c.Options;
  doc.Display_Text = c.DisplayLines;
  doc.Display_Text_LineLen = c.DisplayLineLen;
  doc.Display_ItemLines = c.ItemLines;
  doc.Display_ItemLines_LineLen = c.ItemLineLen;
  doc.Display_ItemLines_MaxLines = c.ItemLinesMaxLines;
}

std::string MakeDisplayDocument(const TDisplayDocumentContent& content, bool withHeader) {
  // A fresh document starts from the defaults set by the constructor's Clear, so only the
  // content's fields differ from them.
  TTavroDisplayXml doc;
  FillDisplayDocument(doc, content);
  return doc.WriteDocument(withHeader);
}
