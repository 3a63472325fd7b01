#include "document/secured_element.h"

#include <gtest/gtest.h>

#include "document/tavro_display_xml.h"
#include "document/xml_parse.h"

namespace {

std::string Part1Of0To254() {
  std::string bytes;
  for (int i = 0; i < 255; ++i) bytes += static_cast<char>(i);
  return Base64EncodeLines(bytes);
}

void FillSequence(uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(i % 255);
}

constexpr const char* kInner =
    "<tavrodisplay ver=\"1\" mode=\"multi\"><sec/><display len=\"24\"><line "
    "index=\"0\">HELLO</line><line index=\"1\">WORLD</line></display><lines "
    "maxlin=\"-1\"><line index=\"0\">A</line><line index=\"1\">B</line></lines></tavrodisplay>";

constexpr const char* kPart2 =
    "BAjDdRsJ2wdJ1iSarKtwauXrHlFdgPjnm4S1pCVMLS8vOTyaUXXHye3HwylAulLtAuR0XET6kzcy\r\n"
    "SiTVqjLzBN5ZYkTAyegr1SF1JW2VUVr0xbnnIqIZzeHVt14BzSC0ymx/rzO7BxxgE6ZCM8sJXNJz\r\n"
    "hbcaoDYPhuMP8trLdneYRHueFWHyLAAFqOx6QWDX6b8eSwEuAea3AC9erp5uNPbHPFzXT5EprDII\r\n"
    "CTdUWAbHad08qpu1k3POFcJlON+UbCykMXps4iL1ZegbOB3jzmQZZpvCWOw=";

TEST(SecuredElement, SeedOfReferencePart1) {
  const std::string p1 = Part1Of0To254();
  EXPECT_EQ(p1.size(), 348u);  // 340 characters in 5 lines
  EXPECT_EQ(SecuredElementSeed(p1), 0xB89EE84Au);
  // Line breaks and blanks never change the seed.
  std::string flat;
  for (char c : p1)
    if (c != '\r' && c != '\n') flat += c;
  EXPECT_EQ(SecuredElementSeed(flat), 0xB89EE84Au);
  EXPECT_EQ(SecuredElementSeed(" \t" + flat.substr(0, 10) + "\n" + flat.substr(10)), 0xB89EE84Au);
  EXPECT_EQ(SecuredElementSeed(""), 0u);
  EXPECT_EQ(SecuredElementSeed(" \r\n\t"), 0u);
}

TEST(SecuredElement, WriterProducesReferenceDocument) {
  TTavroDisplayXml doc;
  doc.SecuredEncoder().SetRandomSource(FillSequence);
  doc.TavroDisplayDataMode = tddmMultiLine;
  doc.Display_Text = {"HELLO", "WORLD"};
  doc.Display_Text_LineLen = 24;
  doc.Display_ItemLines = {"A", "B"};
  EXPECT_EQ(doc.InnerXml(), kInner);
  const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
                               "<tavrodisplay type=\"base\"><data type=\"tavrodisplay\"><part1>" +
                               Part1Of0To254() + "</part1><part2>" + kPart2 +
                               "</part2></data></tavrodisplay>";
  EXPECT_EQ(doc.WriteDocument(), expected);
  EXPECT_EQ(doc.WriteDocument(false), expected.substr(38));
}

TEST(SecuredElement, EncodeWithPart1AndDecode) {
  std::string element;
  ASSERT_TRUE(SecuredElementEncodeWithPart1(kInner, "tavrodisplay", Part1Of0To254(), element));
  EXPECT_NE(element.find(kPart2), std::string::npos);
  std::string payload;
  ASSERT_TRUE(SecuredElementDecode("<tavrodisplay type=\"base\">" + element + "</tavrodisplay>",
                                   "TAVRODISPLAY", "TavroDisplay", payload));
  EXPECT_EQ(payload, kInner);
}

std::string Envelope(const std::string& p1, const std::string& p2,
                     const std::string& root = "tavrodisplay",
                     const std::string& type = "tavrodisplay") {
  return "<" + root + " type=\"base\"><data type=\"" + type + "\"><part1>" + p1 +
         "</part1><part2>" + p2 + "</part2></data></" + root + ">";
}

TEST(SecuredElement, Part1LineBreaksAndPart2LayoutDoNotMatter) {
  std::string flat1, flat2;
  for (char c : Part1Of0To254())
    if (c != '\r' && c != '\n') flat1 += c;
  for (char c : std::string(kPart2))
    if (c != '\r' && c != '\n') flat2 += c;
  std::string payload;
  ASSERT_TRUE(
      SecuredElementDecode(Envelope(flat1, flat2), "tavrodisplay", "tavrodisplay", payload));
  EXPECT_EQ(payload, kInner);
  ASSERT_TRUE(SecuredElementDecode(Envelope(flat1 + "\n\n", " " + flat2 + " !"), "tavrodisplay",
                                   "tavrodisplay", payload));
  EXPECT_EQ(payload, kInner);
}

TEST(SecuredElement, Failures) {
  const std::string p1 = Part1Of0To254();
  std::string payload, element;
  EXPECT_FALSE(SecuredElementEncodeWithPart1("", "x", p1, element));
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"wrong root", Envelope(p1, kPart2, "other")},
      {"wrong type", Envelope(p1, kPart2, "tavrodisplay", "security")},
      {"empty part2", Envelope(p1, "")},
      {"part2 without bytes", Envelope(p1, "!!==")},
      {"no data element", "<tavrodisplay type=\"base\"/>"},
      {"plain inner document", kInner},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(SecuredElementDecode(c.text, "tavrodisplay", "tavrodisplay", payload)) << c.what;
  EXPECT_THROW(SecuredElementDecode("<tavrodisplay><data", "tavrodisplay", "tavrodisplay", payload),
               EXmlParseException);
}

TEST(SecuredElement, ZeroSeedTransmitsUnscrambled) {
  std::string element;
  ASSERT_TRUE(SecuredElementEncodeWithPart1("<x/>", "t", "", element));
  EXPECT_EQ(element, "<data type=\"t\"><part1/><part2>PHgvPg==</part2></data>");
}

TEST(SecuredElement, CoderDrawsFreshKeys) {
  TSecuredElementCoder coder;
  const std::string a = coder.MakePart1(), b = coder.MakePart1();
  EXPECT_EQ(a.size(), 348u);
  EXPECT_NE(a, b);
  for (unsigned char c : Base64DecodeLenient(a)) ASSERT_LE(c, 254);
}

}  // namespace
