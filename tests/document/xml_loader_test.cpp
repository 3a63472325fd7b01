/*
 * Checks an XML loader that writes an object's data through its GetXMLData hook and reads it back
 * through SetXMLData. Root name, root type, paths, an extra parent tag and an encoder steer both
 * directions. A sample class with one attribute and one child element counts its reads and clears.
 * A field-list class drives typed fields whose get mode and state decide what is written. Within a
 * test, later steps depend on options that earlier steps left set on the same loader.
 */
#include <gtest/gtest.h>

#include "document/xml_data_types.h"
#include "document/xml_loader.h"

namespace {

// A small data class: one attribute and one text element.
class TSample : public TXmlLoaderClassClrAfter {
 public:
  TSample() {
    fXMLLoader->SetXMLRootName("sample");
    Clear();
  }
  // Writes "a" as an attribute and "v" as an encoded child element; the first expectations show
  // that an empty value leaves each out, giving <sample/>.
  void GetXMLData(TDataSender*, TXMLGetXmlData1& d) override {
    d.AddXMLAttribEncNAll("a", Attr);
    d.OneTagNEncAll("v", Value);
  }
  // Falls back to empty text when the attribute or child is absent; Reads counts how often the
  // loader actually reached this hook.
  void SetXMLData(TDataSender*, TXMLSetXmlData1& d) override {
    Attr = d.StrAttribFromNodeDef("a");
    Value = d.StrFromChildNode("v");
    ++Reads;
  }
  void Clear() override {
    Attr.clear();
    Value.clear();
    ++Clears;
  }
  std::string Attr, Value;
  int Reads = 0, Clears = 0;
};

// Wraps the text in brackets when encoding and reports failure for any other direction, so writing
// succeeds and reading fails unless the encoder is bypassed.
class TFailingEncoder : public TXMLDataEncoderBase {
 public:
  bool PrepareData(const std::string&, std::string& data, TPrepareDirection dir) override {
    if (dir == pdEncode) data = "[" + data + "]";
    return dir == pdEncode;
  }
};

TEST(XmlLoader, BuildsRootDeclarationAndOptions) {
  TSample s;
  auto& l = s.XmlLoader();
  EXPECT_EQ(l.XMLNoHeader(), "<sample/>");
  s.Attr = "1";
  EXPECT_EQ(l.XMLNoHeader(), "<sample a=\"1\"/>");
  s.Value = "x<y";
  // The compact writer turns "<" into the numeric &#60;, while the nice form checked later uses
  // the named &lt; and indents by two spaces.
  EXPECT_EQ(l.XMLWithHeader(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><sample a=\"1\"><v>x&#60;y</v></sample>");
  // With no encoding set, the declaration is still written, only without its encoding part.
  l.XMLEncoding.clear();
  EXPECT_EQ(l.XMLWithHeader().rfind("<?xml version=\"1.0\"?><sample", 0), 0u);
  std::string r;
  // xgoNoRoot writes only the inner content, so the root's attribute goes with the root.
  l.GetXMLEx(nullptr, {xgoNoRoot}, r);
  EXPECT_EQ(r, "<v>x&#60;y</v>");
  // xgroSkip gives empty output although data is set, while xgroForceInnerOnly gives the same
  // inner text as xgoNoRoot.
  l.GetXMLEx(nullptr, {}, r, {xgroSkip});
  EXPECT_EQ(r, "");
  l.GetXMLEx(nullptr, {}, r, {xgroForceInnerOnly});
  EXPECT_EQ(r, "<v>x&#60;y</v>");
  EXPECT_EQ(l.XMLNoHeaderNiceEasy(), "<sample a=\"1\">\n  <v>x&lt;y</v>\n</sample>");
  s.Attr.clear();
  s.Value.clear();
  // With both fields cleared, xgroSkipIfEmpty yields nothing instead of a bare <sample/>.
  l.GetXMLEx(nullptr, {xgoNoHeader}, r, {xgroSkipIfEmpty});
  EXPECT_EQ(r, "");
  // The wrapper element takes the data, attribute included, under the root; a reader must set the
  // same wrapper name to find it.
  l.SetItemsParentExtraTagName("wrap");
  s.Attr = "1";
  EXPECT_EQ(l.XMLNoHeader(), "<sample><wrap a=\"1\"/></sample>");
  TSample back;
  back.XmlLoader().SetItemsParentExtraTagName("wrap");
  ASSERT_TRUE(back.XmlLoader().SetXML(nullptr, "<sample><wrap a=\"7\"/></sample>"));
  EXPECT_EQ(back.Attr, "7");
}

TEST(XmlLoader, ReadRootChecks) {
  TSample s;
  ASSERT_TRUE(s.XmlLoader().SetXML(nullptr, "<SAMPLE a=\"1\"><v>t</v></SAMPLE>"));
  EXPECT_EQ(s.Attr, "1");
  EXPECT_EQ(s.Value, "t");
  // Other root: cleared, but the text had an element.
  EXPECT_TRUE(s.XmlLoader().SetXML(nullptr, "<other a=\"1\"/>"));
  EXPECT_EQ(s.Attr, "");
  // Empty text returns false, or throws ERQBase with xloEmptyException; a truncated tag returns
  // false from the NoException variant and throws EXmlParseException from plain SetXML.
  EXPECT_FALSE(s.XmlLoader().SetXML(nullptr, ""));
  EXPECT_THROW(s.XmlLoader().SetXMLEx(nullptr, "", {}, {xloEmptyException}), ERQBase);
  EXPECT_FALSE(s.XmlLoader().SetXMLNoException(nullptr, "<sample"));
  EXPECT_THROW(s.XmlLoader().SetXML(nullptr, "<sample"), EXmlParseException);
  try {
    s.XmlLoader().SetXMLEx(nullptr, "<other/>", {xsoExceptionBadSource}, {});
    FAIL();
  } catch (const ERQBase& e) {
    EXPECT_STREQ(e.what(), "Unknown Xml Source (TagName Or TypeAttrib)");
  }
  try {
    s.XmlLoader().SetFromXmlNodeEx(nullptr, pugi::xml_node(), {xsoExceptionNodeNil});
    FAIL();
  } catch (const ERQBase& e) {
    EXPECT_STREQ(e.what(), "Unknown Xml Source (Node Nil)");
  }
  // xsoIgnoreMainTagName reads any root name as if it were the expected one.
  EXPECT_TRUE(s.XmlLoader().SetXMLEx(nullptr, "<other a=\"2\"/>", {xsoIgnoreMainTagName}, {}));
  EXPECT_EQ(s.Attr, "2");
  // Root type attribute.
  s.XmlLoader().SetXMLRootType("display");
  s.XmlLoader().XmlRootTypeAttrName = "type";
  s.Attr.clear();
  EXPECT_EQ(s.XmlLoader().XMLNoHeader(), "<sample type=\"display\"/>");
  s.XmlLoader().SetXML(nullptr, "<sample TYPE=\"Display\" a=\"3\"/>");
  EXPECT_EQ(s.Attr, "3");
  s.XmlLoader().SetXML(nullptr, "<sample type=\"other\" a=\"4\"/>");
  EXPECT_EQ(s.Attr, "");
}

TEST(XmlLoader, ChildPathAndEncoder) {
  auto doc = XmlParseText(
      "<r><sample a=\"1\"/><x><sample type=\"no\" a=\"2\"/><sample type=\"yes\" a=\"3\"/></x></r>",
      {});
  const pugi::xml_node root = XmlDocumentElement(*doc);
  TSample s;
  EXPECT_TRUE(s.XmlLoader().SetFromXmlChildNode(nullptr, root, "SAMPLE"));
  EXPECT_EQ(s.Attr, "1");
  // Goes down through x and takes the sample whose type is "yes", passing over the earlier one
  // with "no".
  EXPECT_TRUE(s.XmlLoader().SetFromXmlNodePath(nullptr, root, "x\\sample|type=\"yes\"", false));
  EXPECT_EQ(s.Attr, "3");
  s.XmlLoader().SetXMLRootType("YES");
  s.XmlLoader().XmlRootTypeAttrName = "type";
  // Chooses among x's children by the loader's root name and root type; the type "YES" still
  // selects type="yes".
  EXPECT_TRUE(s.XmlLoader().SetFromXmlChildNodeUsingRootName(nullptr, root.child("x")));
  EXPECT_EQ(s.Attr, "3");
  // The last argument is the path from the document root to the element that is read.
  EXPECT_TRUE(s.XmlLoader().SetXMLEx(nullptr, "<r><x><sample type=\"yes\" a=\"5\"/></x></r>", {},
                                     {}, "x\\sample"));
  EXPECT_EQ(s.Attr, "5");

  TSample e;
  e.XmlLoader().AssignEncoder(std::make_shared<TFailingEncoder>());
  e.Attr = "1";
  EXPECT_EQ(e.XmlLoader().XMLNoHeader(), "[<sample a=\"1\"/>]");
  std::string r;
  e.XmlLoader().GetXMLEx(nullptr, {xgoNoHeader, xgoIgnoreEncoder}, r);
  EXPECT_EQ(r, "<sample a=\"1\"/>");
  // The read goes through the failing decode, so SetXML returns false and the object is left
  // cleared.
  EXPECT_FALSE(e.XmlLoader().SetXML(nullptr, "<sample a=\"2\"/>"));
  EXPECT_EQ(e.Attr, "");
  e.XmlLoader().XMLClassOptions.Include(xcoIgnoreEncoder);
  EXPECT_TRUE(e.XmlLoader().SetXML(nullptr, "<sample a=\"2\"/>"));
  EXPECT_EQ(e.Attr, "2");

  TSample copy;
  // Copies by writing e's XML and reading it into copy.
  copy.XmlLoader().AssignUsingXML(nullptr, e.XmlLoader());
  EXPECT_EQ(copy.Attr, "2");
}

TEST(XmlLoader, MissingHandlersRaise) {
  // A bare loader has no data handlers, so both writing and reading throw.
  TXMLLoaderCustom l;
  l.SetXMLRootName("r");
  EXPECT_THROW(l.XMLNoHeader(), ERQBase);
  EXPECT_THROW(l.SetXML(nullptr, "<r/>"), ERQBase);
  TXMLGetXmlData1 d("r");
  // xasdmLoadXml splits a fragment into its tag name, its attributes as text and its inner XML.
  d.AddOrSetData(xasdmLoadXml, "<n k=\"v\"><c/>t</n>");
  EXPECT_EQ(d.FinalXmlTagName, "n");
  EXPECT_EQ(d.Getxmlattribsasstr(), "k=\"v\"");
  EXPECT_EQ(d.fxmlinner, "<c/>t");
  // Simple text is entity-encoded, while xasdmAddXml appends markup as given.
  d.AddOrSetData(xasdmAddSimpleText, "<");
  d.AddOrSetData(xasdmAddXml, "<x/>");
  EXPECT_EQ(d.fxmlinner, "<c/>t&#60;<x/>");
  d.AddOrSetData(xasdmSetXmlInner, "");
  EXPECT_TRUE(d.HasDataSet());  // still has the attribute
}

// Field list class with one field per get mode and state combination under test.
class TFields : public TXmlLoaderDatalistCustom {
 public:
  TFields() {
    fXMLLoader->SetXMLRootName("f");
    Clear();
  }
  TXMLDataCustomList& List() { return fDataList; }
};

TEST(XmlDataTypes, WriteTableByGetModeAndState) {
  struct Case {
    TXMLGetMode mode;
    TXmlDataState state;
    const char* text;
    const char* out;
  } cases[] = {
      {xgmIfSet, xdsOK, "t", "<s>t</s>"},
      {xgmIfSet, xdsOK, "", ""},
      {xgmIfSet, xdsNone, "", ""},
      {xgmIfSet, xdsBadValue, "", ""},
      {xgmIfSetOrEmpty, xdsOK, "", "<s></s>"},
      {xgmIfSetOrEmpty, xdsNullOrNonText, "", "<s/>"},
      {xgmIfSetOrEmpty, xdsNone, "", ""},
      {xgmAlways, xdsOK, "", "<s/>"},
      {xgmAlways, xdsNone, "", "<s/>"},
      {xgmAlways, xdsBadValue, "", "<s/>"},
      {xgmAlways, xdsOK, "a&b", "<s>a&#38;b</s>"},
  };
  // A fresh field list per case keeps each field's state apart; xgmIfSet writes only a non-empty
  // set value, xgmIfSetOrEmpty also writes an empty value (full form) and a null (short form) but
  // not an unset field, and xgmAlways writes <s/> in every empty state.
  for (const auto& c : cases) {
    TFields f;
    auto* s = f.List().AddField<TXMLString>("s");
    s->XMLGetMode = c.mode;
    if (c.state == xdsOK) s->SetValue(c.text);
    if (c.state == xdsNullOrNonText) s->SetNull();
    if (c.state == xdsBadValue) s->datastate = xdsBadValue;
    std::string r;
    f.XmlLoader().GetXMLEx(nullptr, {xgoNoRoot}, r);
    EXPECT_EQ(r, c.out) << int(c.mode) << "/" << int(c.state);
  }
}

TEST(XmlDataTypes, FieldKindsAttributesAndErrors) {
  TFields f;
  auto* i = f.List().AddField<TXMLInteger>("i", xstAttribute);
  auto* x = f.List().AddField<TXMLExtended>("x");
  auto* raw = f.List().AddField<TXMLString>("raw", xstChildNodeXml);
  auto* z = f.List().AddField<TXMLInteger>("z");
  auto* typed = f.List().AddField<TXMLString>("t");
  typed->fTypeAttrName = "type";
  typed->fTypeAttrValue = "b";
  // xdoGetXmlSkipZero keeps z out of the output because its value is 0.
  z->XMLDataOpts = {xdoGetXmlSkipZero};
  i->SetValue(-5);
  x->SetValue(0.5);
  raw->SetValue("<q/>");
  z->SetValue(0);
  typed->SetValue("tv");
  EXPECT_EQ(f.XmlLoader().XMLNoHeader(),
            "<f i=\"-5\"><x>0.5</x><raw><q/></raw><t type=\"b\">tv</t></f>");
  // The attribute "I" matches "i" ignoring case, and "1,25" is read with a comma as the decimal
  // separator.
  ASSERT_TRUE(f.XmlLoader().SetXML(
      nullptr, "<f I=\"12\"><x>1,25</x><raw>r</raw><t type=\"a\">no</t><t TYPE=\"B\">yes</t></f>"));
  EXPECT_EQ(i->Value(), 12);
  EXPECT_DOUBLE_EQ(x->Value(), 1.25);
  EXPECT_EQ(raw->datastate, xdsNone);  // raw XML fields are not read
  EXPECT_EQ(typed->Value(), "yes");    // first child whose type value matches
  // "1.5" is no integer, so the field is marked as a bad value.
  f.XmlLoader().SetXML(nullptr, "<f i=\"1.5\"/>");
  EXPECT_EQ(i->datastate, xdsBadValue);

  // A name already used by any field is refused, whatever the new field's kind.
  EXPECT_THROW(f.List().AddField<TXMLString>("x"), ERQBase);
  try {
    f.List().AddField<TXMLString>("i");
  } catch (const ERQBase& e) {
    EXPECT_STREQ(e.what(), "Duplicate Item: NodeName=i");
  }
  // An empty field name is accepted when added but makes the next write throw.
  f.List().AddField<TXMLString>("");
  EXPECT_THROW(f.XmlLoader().XMLNoHeader(), ERQBase);
  TXMLInteger strict;
  // This option turns unparsable text into an exception instead of a bad-value state.
  strict.DataObjOpts = kDataObjOptExceptionOnBadValue;
  EXPECT_THROW(strict.SetAsText("x"), ERQBase);
}

}  // namespace
