/*
 * Checks the text-level XML helpers: entity encoding under each mode, tag and attribute builders,
 * line-list writers and comma-separated option lists. It also covers the parser wrapper with its
 * exceptions, whitespace rules, declared encodings, case rules in lookups, node paths and integer
 * attribute parsing. Expected strings fix the exact output: numeric references by default, named
 * ones only on request. The parser tests pin which input faults raise the entity exception and
 * which raise the general parse exception.
 */
#include <gtest/gtest.h>

#include "document/xml_entity.h"
#include "document/xml_parse.h"
#include "document/xml_text.h"

namespace {

// In the default mode the markup characters and every character from U+00A0 up become decimal
// references, one per code point even for four-byte UTF-8; tab, CR, LF, other control bytes, DEL
// and C1 controls pass through.
TEST(XmlEncodeEnt, ModeTable) {
  struct Case {
    TEncodeEntType mode;
    std::string in, out;
  } cases[] = {
      {eetXMLTagsAndTextAnsi, "A&B", "A&#38;B"},
      {eetXMLTagsAndTextAnsi, "<x>", "&#60;x&#62;"},
      {eetXMLTagsAndTextAnsi, "\"'", "&#34;&#39;"},
      {eetXMLTagsAndTextAnsi, "Čaj", "&#268;aj"},
      {eetXMLTagsAndTextAnsi, "\t\n\r", "\t\n\r"},
      {eetXMLTagsAndTextAnsi, "\xC2\x85", "\xC2\x85"},  // U+0085 is a C1 control: unchanged
      {eetXMLTagsAndTextAnsi, "\xC2\xA0", "&#160;"},
      {eetXMLTagsAndTextAnsi, std::string("a\x01\x7F", 3), std::string("a\x01\x7F", 3)},
      {eetXMLTagsAndTextAnsi, "\xF0\x9F\x98\x80", "&#128512;"},  // one reference per character
      {eetXMLOmniXmlSafe, "<Č\xC2\x85", "&#60;&#268;\xC2\x85"},
      {eetXMLTags, "a<b", "a&#60;b"},
      {eetXMLTags, "č", "č"},
      {eetNone, "<&>", "<&>"},
      {eetXMLText, "<\xC2\x80", "<&#128;"},
      {eetXMLTextAnsi, "<č", "<&#269;"},
      {eetXMLTagsAndText, "<\xC2\x81č", "&#60;&#129;č"},
      {eetXMLText128, "<č", "<&#269;"},
      {eetXMLTagAndText128, "<č", "&#60;&#269;"},
      {eetXMLText0_31_NOWHSP, std::string("\x01<", 2), std::string("\x01<", 2)},
      {eetXMLText0_31_NOWHSP_128, "<č", "<&#269;"},
      {eetXMLCustom, "<č", "<č"},
  };
  // The Text modes leave "<" alone, eetXMLTags leaves non-ASCII alone, eetXMLTagsAndText encodes
  // U+0081 but not č, and eetNone and eetXMLCustom change nothing.
  for (const auto& c : cases) EXPECT_EQ(XmlEncodeEnt(c.in, c.mode), c.out) << int(c.mode) << c.in;
  // eeoXmlTypesUseNames switches to named entities; eeoCheckCharIsChar leaves U+0080 unencoded in
  // eetXMLText.
  EXPECT_EQ(XmlEncodeEnt("<&", eetXMLTags, {eeoXmlTypesUseNames}), "&lt;&amp;");
  EXPECT_EQ(XmlEncodeEnt("\xC2\x80", eetXMLText, {eeoCheckCharIsChar}), "\xC2\x80");
  EXPECT_EQ(XmlEncodeEnt("", eetXMLTagsAndTextAnsi), "");
}

TEST(XmlBuildTag, FlagsAndVariants) {
  // xtfOmitEmpty drops the tag only when value and attributes are both empty; otherwise an empty
  // tag takes the short form unless xtfFullForm is given.
  EXPECT_EQ(XmlBuildTag("t", "", "", eetXMLTagsAndTextAnsi, xtfOmitEmpty), "");
  EXPECT_EQ(XmlBuildTag("t", "", "", eetXMLTagsAndTextAnsi, 0), "<t/>");
  EXPECT_EQ(XmlBuildTag("t", "", "a=\"1\"", eetXMLTagsAndTextAnsi, xtfOmitEmpty), "<t a=\"1\"/>");
  EXPECT_EQ(XmlBuildTag("t", "", "", eetNone, xtfFullForm), "<t></t>");
  // Trimming removes the leading space and the trailing CR LF.
  EXPECT_EQ(XmlBuildTag("t", " v\r\n", "", eetNone, xtfTrim), "<t>v</t>");
  // xtfNothing writes no tag despite a value, xtfValueEmpty writes the tag without its value, and
  // an empty tag name yields nothing.
  EXPECT_EQ(XmlBuildTag("t", "v", "", eetNone, xtfNothing), "");
  EXPECT_EQ(XmlBuildTag("t", "v", "", eetNone, xtfValueEmpty), "<t/>");
  EXPECT_EQ(XmlBuildTag("", "v", "", eetNone, 0), "");
  EXPECT_EQ(XmlTagEnc("t", "a<b"), "<t>a&#60;b</t>");
  EXPECT_EQ(XmlTagRaw("t", "<x/>"), "<t><x/></t>");
}

TEST(XmlAttrib, BuildAndAppend) {
  // Quotes and ampersands in the value become numeric references; an empty name yields no
  // attribute at all.
  EXPECT_EQ(XmlAttrib("a", "x\"y&"), "a=\"x&#34;y&#38;\"");
  EXPECT_EQ(XmlAttrib("", "x"), "");
  std::string attrs;
  XmlAppendAttrib(attrs, "a", "1");
  // An empty value is skipped unless the last argument forces it; entries are joined by one space.
  XmlAppendAttrib(attrs, "b", "");
  XmlAppendAttrib(attrs, "c", "", true);
  EXPECT_EQ(attrs, "a=\"1\" c=\"\"");
  EXPECT_EQ(XmlDeclaration("utf-8"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  EXPECT_EQ(XmlDeclaration(""), "<?xml version=\"1.0\"?>");

  TXMLAttributesSL list;
  list.SetAttrib("type", "x");
  list.SetAttrib("ver", "1");
  // A name differing only in case replaces the earlier entry's value, which keeps its own name and
  // place.
  list.SetAttrib("TYPE", "y");  // replaced in place
  list.SetAttribEx("empty", "", false);
  list.SetAttribEx("forced", "", true);
  EXPECT_EQ(list.GetAttribsEncAll(), "type=\"y\" ver=\"1\" forced=\"\"");
  // Passing true leaves out every empty value, even one added as forced.
  EXPECT_EQ(list.GetAttribsEncAll(true), "type=\"y\" ver=\"1\"");
}

TEST(XmlLines, IndexModeWriter) {
  EXPECT_EQ(
      XmlLinesToXml({"A & B", "", "Čaj"}),
      "<line index=\"0\">A &#38; B</line><line index=\"1\"/><line index=\"2\">&#268;aj</line>");
  EXPECT_EQ(XmlLinesToXml({}), "");
  TStringsToXML w;
  w.ItemTagNameDef = "r";
  w.StringsToXMLMode = stxmFullDataAsIndex;
  // stxSkipEmpty drops the empty second item, stxDontEncodeXML keeps "<b/>" as markup, and the
  // items sit in a "doc" root carrying the root attributes.
  w.StringsToXMLOptions = {stxSkipEmpty, stxDontEncodeXML};
  w.fRootTagAttribs.SetAttrib("k", "v");
  std::string out;
  w.StringsDataToXML({"<b/>", ""}, out);
  EXPECT_EQ(out, "<doc k=\"v\"><r index=\"0\"><b/></r></doc>");
  // stxEmptyNoShort writes the empty item with open and close tags, and stxDontIncludeRoot leaves
  // the root out.
  w.StringsToXMLOptions = {stxEmptyNoShort, stxDontIncludeRoot};
  w.StringsDataToXML({""}, out);
  EXPECT_EQ(out, "<r index=\"0\"></r>");
}

TEST(SeparatedList, AddAndMembership) {
  std::string list;
  AddToSeparatedList(list, "skip_display");
  // A name already present in any letter case is not added again.
  AddToSeparatedList(list, "SKIP_DISPLAY");
  AddToSeparatedList(list, "skip_itemlines");
  EXPECT_EQ(list, "skip_display,skip_itemlines");
  EXPECT_TRUE(IsInSeparatedList("SKIP_DISPLAY", "skip_display"));
  // Membership ignores case, but spaces stay part of an entry, so " skip_display " and "
  // skip_itemlines" match nothing; only whole entries match, never prefixes.
  EXPECT_TRUE(IsInSeparatedList(" skip_display ,skip_itemlines", "skip_itemlines"));
  EXPECT_FALSE(IsInSeparatedList(" skip_display ,skip_itemlines", "skip_display"));
  EXPECT_FALSE(IsInSeparatedList("skip_display, skip_itemlines", "skip_itemlines"));
  EXPECT_FALSE(IsInSeparatedList("skip_displayx", "skip_display"));
}

TEST(XmlParse, ExceptionsAndMessages) {
  EXPECT_THROW(
      {
        try {
          XmlParseText("", {xloEmptyException});
        } catch (const ERQBase& e) {
          EXPECT_STREQ(e.what(), "Xml Doc Is Empty");
          throw;
        }
      },
      ERQBase);
  // Without xloEmptyException, empty text and a lone comment both parse to a document with no
  // element.
  EXPECT_FALSE(XmlDocumentElement(*XmlParseText("", {})));
  EXPECT_FALSE(XmlDocumentElement(*XmlParseText("<!-- only -->", {})));

  try {
    // A reference to a control character raises the entity exception; its message is a fixed first
    // line and the parser's detail joined by CR LF.
    XmlParseText("<a>&#1;</a>", {});
    FAIL();
  } catch (const EXmlParseExceptionEntity& e) {
    EXPECT_EQ(std::string(e.what()),
              "Xml obsahuje nepovolené entity (0-8,11-12,14-31,127)\r\n"
              "Invalid Unicode character value for this platform.");
    EXPECT_STREQ(e.ClassName(), "EXmlParseExceptionEntity");
  }
  // Hex references in attribute values count too, while CDATA sections and comments are not
  // checked.
  EXPECT_THROW(XmlParseText("<a b=\"&#x1F;\"/>", {}), EXmlParseExceptionEntity);
  EXPECT_NO_THROW(XmlParseText("<a><![CDATA[&#1;]]><!-- &#2; --></a>", {}));
  try {
    // A name starting with a digit raises the first-character exception.
    XmlParseText("<1a/>", {});
    FAIL();
  } catch (const EXmlParseExceptionFirstCharBad& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Xml začíná nepovoleným znakem (0-8,11-12,14-31)\r\n", 0),
              0u);
  }
  const std::string malformed[] = {
      "<a>",          "<a></b>", "<a>x</a>trailing", "<a/><b/>", std::string("<a>\x01</a>", 8),
      "<a>&#xZZ;</a>"};
  // Each malformed text, a raw control byte and a bad hex reference included, must raise the
  // general parse exception with a non-empty message, never the entity one.
  for (const std::string& m : malformed) {
    try {
      XmlParseText(m, {});
      ADD_FAILURE() << m;
    } catch (const EXmlParseExceptionEntity&) {
      ADD_FAILURE() << "entity: " << m;
    } catch (const EXmlParseException& e) {
      EXPECT_STRNE(e.what(), "") << m;
    }
  }
}

// The character check passes over plain text sixteen bytes a time and judges tags and line
// breaks from the block's mask: what it must find, and what it must let through, is placed at
// every offset around those blocks.
TEST(XmlParse, CharacterCheckAtEveryOffset) {
  // Raw control bytes fail as parse errors even inside comments and CDATA; references to control
  // characters fail as entity errors in text and attribute values; DEL, whitespace and references
  // inside comments, CDATA or processing instructions pass.
  enum TWant { wOk, wParse, wEntity };
  struct Case {
    std::string piece;
    TWant want;
  };
  const Case cases[] = {
      {std::string(1, '\x01'), wParse},
      {"\x1f", wParse},
      {"\x7f", wOk},
      {"\t\r\n", wOk},
      {"&#1;", wEntity},
      {"&#x1F;", wEntity},
      {"&#65;", wOk},
      {"&amp;", wOk},
      {"<b/>", wOk},
      {"<!-- \x02 -->", wParse},
      {"<!-- &#1; -->", wOk},
      {"<![CDATA[&#1;]]>", wOk},
      {"<![CDATA[\x03]]>", wParse},
      {"<?pi &#1;?>", wOk},
      {"<b c=\"&#2;\"/>", wEntity},
  };
  for (const Case& c : cases)
    for (size_t at = 0; at < 40; ++at) {
      // The piece starts at byte 3 through 42, and the trailing filler keeps every text the same
      // length.
      const std::string text =
          "<a>" + std::string(at, 'x') + c.piece + std::string(40 - at, 'y') + "<b>z</b></a>";
      SCOPED_TRACE(testing::PrintToString(text));
      switch (c.want) {
        case wOk:
          EXPECT_NO_THROW(XmlParseText(text, {}));
          break;
        case wEntity:
          EXPECT_THROW(XmlParseText(text, {}), EXmlParseExceptionEntity);
          break;
        case wParse:
          // The entity exception is caught first, so a parse case that raises it is counted as a
          // failure.
          try {
            XmlParseText(text, {});
            ADD_FAILURE() << "no exception";
          } catch (const EXmlParseExceptionEntity&) {
            ADD_FAILURE() << "entity exception";
          } catch (const EXmlParseException&) {
          }
          break;
      }
    }
}

TEST(XmlParse, WhitespaceAndTextRule) {
  const char* text =
      "<r><a> <b/> </a><c>x\ny</c><d><![CDATA[p\nq]]></d><e>x<!--c-->y</e><f/><g> </g></r>";
  auto plain = XmlParseText(text, {});
  auto kept = XmlParseText(text, {xloPreserveWhiteSpace});
  const pugi::xml_node r1 = XmlDocumentElement(*plain), r2 = XmlDocumentElement(*kept);
  // Without xloPreserveWhiteSpace, whitespace-only text nodes are dropped, leaving a with one
  // child; with it both spaces stay as nodes.
  EXPECT_EQ(std::distance(r1.child("a").begin(), r1.child("a").end()), 1);
  EXPECT_EQ(std::distance(r2.child("a").begin(), r2.child("a").end()), 3);
  // Element text turns LF into CR LF, while CDATA text and the bare text node keep LF.
  EXPECT_EQ(XmlNodeText(r1.child("c")), "x\r\ny");
  EXPECT_EQ(XmlNodeText(r1.child("d")), "p\nq");
  // Text split by a comment yields the default; whitespace-only g gives "" when dropped and " "
  // when kept.
  EXPECT_EQ(XmlNodeText(r1.child("e"), "def"), "def");
  EXPECT_EQ(XmlNodeText(r1.child("f")), "");
  EXPECT_EQ(XmlNodeText(r1.child("g")), "");
  EXPECT_EQ(XmlNodeText(r2.child("g")), " ");
  EXPECT_EQ(XmlNodeText(r1.child("c").first_child()), "x\ny");
  // CR LF in the source arrives as LF and goes back to CR LF.
  auto crlf = XmlParseText("<c>1\r\n2</c>", {xloPreserveWhiteSpace});
  EXPECT_EQ(XmlNodeText(XmlDocumentElement(*crlf)), "1\r\n2");
}

TEST(XmlParse, DeclaredEncodings) {
  const std::string body = "<a>Čaj ✓</a>";
  auto text = [&](const char* enc) {
    auto doc =
        XmlParseText(std::string("<?xml version=\"1.0\" encoding=\"") + enc + "\"?>" + body, {});
    return XmlNodeText(XmlDocumentElement(*doc));
  };
  // UTF-8, UTF-16 and no declaration give the text unchanged; windows-1250 and an unknown name
  // turn only the check mark into "?", iso-8859-1 turns both non-ASCII characters into "?".
  EXPECT_EQ(text("utf-8"), "Čaj ✓");
  EXPECT_EQ(text("UTF-16"), "Čaj ✓");
  EXPECT_EQ(text("windows-1250"), "Čaj ?");
  EXPECT_EQ(text("no-such-encoding"), "Čaj ?");
  EXPECT_EQ(text("iso-8859-1"), "?aj ?");
  auto none = XmlParseText(body, {});
  EXPECT_EQ(XmlNodeText(XmlDocumentElement(*none)), "Čaj ✓");
}

TEST(XmlLookups, CaseRulesAndPaths) {
  auto doc = XmlParseText(
      "<root Type=\"X\" len=\"5\"><Data type=\"other\"/><DATA type=\"Tavro\" "
      "n=\"2\"><v>1</v></DATA>"
      "<data TYPE=\"tavro\"/></root>",
      {});
  const pugi::xml_node root = XmlDocumentElement(*doc);
  // Child lookup ignores case and returns the first match, Data.
  EXPECT_STREQ(XmlFindChild(root, "data").attribute("type").value(), "other");
  // StrAttribFromNodeDef ignores case in the attribute name, while XmlFindAttrib and
  // XmlAttribUInt32 need it exact.
  EXPECT_EQ(StrAttribFromNodeDef(root, "TYPE"), "X");
  EXPECT_FALSE(XmlFindAttrib(root, "type"));
  EXPECT_EQ(XmlAttribUInt32(root, "len"), 5);
  EXPECT_EQ(XmlAttribUInt32(root, "LEN"), 0);
  std::string v;
  EXPECT_FALSE(StrAttribFromNodeEx(root, "missing", v));
  EXPECT_EQ(StrFromChildNode(root, "nothing", "d"), "d");
  // A path step filters on attribute values ignoring their case; filters join with ";" and steps
  // with a backslash.
  EXPECT_STREQ(XmlNodePath(root, "data|type=\"TAVRO\"").attribute("n").value(), "2");
  EXPECT_EQ(XmlNodeText(XmlNodePath(root, "data|type=\"tavro\";n=\"2\"\\v")), "1");
  EXPECT_FALSE(XmlNodePath(root, "data|TYPE=\"tavro\";n=\"2\""));  // attribute name is exact
  EXPECT_FALSE(XmlNodePath(root, "nothing\\v"));
  // "*-" reaches root's last child; with ".." going to the parent and "." staying, the second path
  // ends at root.
  EXPECT_STREQ(XmlNodePath(root, "*-").attribute("TYPE").value(), "tavro");
  EXPECT_STREQ(XmlNodePath(root, "*\\+\\..\\.").name(), "root");
}

TEST(XmlNumbers, IntegerAttributes) {
  auto doc = XmlParseText(
      "<r a=\"-1\" b=\"12abc\" c=\"4294967295\" d=\"4294967296\" e=\"2147483648\" f=\"\"/>", {});
  const pugi::xml_node r = XmlDocumentElement(*doc);
  // Negative, trailing-letter, empty or over-range values give 0; values above INT32_MAX come back
  // wrapped, 4294967295 as -1 and 2147483648 as INT32_MIN.
  EXPECT_EQ(XmlAttribUInt32(r, "a"), 0);
  EXPECT_EQ(XmlAttribUInt32(r, "b"), 0);
  EXPECT_EQ(XmlAttribUInt32(r, "c"), -1);
  EXPECT_EQ(XmlAttribUInt32(r, "d"), 0);
  EXPECT_EQ(XmlAttribUInt32(r, "e"), INT32_MIN);
  EXPECT_EQ(XmlAttribUInt32(r, "f"), 0);
  int32_t v = 7;
  // TryParseInt32 accepts a sign and returns false on overflow, empty text or a trailing space.
  EXPECT_TRUE(TryParseInt32("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_FALSE(TryParseInt32("2147483648", v));
  EXPECT_FALSE(TryParseInt32("", v));
  EXPECT_FALSE(TryParseInt32("1 ", v));
}

}  // namespace
