/*
 * Tests for the secured element that wraps an inner display document in a data element with two
 * parts: part1, a Base64 key text whose CRC-32 over its non-blank characters is the seed, and
 * part2, the scrambled payload in Base64; with a seed of 0 the payload is sent unscrambled. The
 * tests pin the seed against zlib's crc32, check the writer against a reference document made with
 * a fixed byte source, and decode back to the inner text. They also compare the decoder's own
 * Base64 and unscramble routines with the shared lenient decoder and XorCardScramble over many
 * generated inputs. Fixed generator seeds keep every random round repeatable.
 */
#include "document/secured_element.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "document/tavro_display_xml.h"
#include "document/xml_parse.h"
#include "infra/secure/scramble.h"

namespace {

// Bytes 0 to 254 are 255 bytes, or 85 Base64 groups and 340 characters, which are broken into five
// lines with four CRLF pairs, giving 348.
std::string Part1Of0To254() {
  std::string bytes;
  for (int i = 0; i < 255; ++i) bytes += static_cast<char>(i);
  return Base64EncodeLines(bytes);
}

// Used as the writer's byte source, it yields 0, 1, …, 254, 0, …; so the key bytes match
// Part1Of0To254 and the output is fixed. i % 255 keeps every byte at 254 or below, the same range
// MakePart1 is held to.
void FillSequence(uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i) dest[i] = static_cast<uint8_t>(i % 255);
}

// The inner document the writer test builds from its fields, and the payload every decode test
// expects back.
constexpr const char* kInner =
    "<tavrodisplay ver=\"1\" mode=\"multi\"><sec/><display len=\"24\"><line "
    "index=\"0\">HELLO</line><line index=\"1\">WORLD</line></display><lines "
    "maxlin=\"-1\"><line index=\"0\">A</line><line index=\"1\">B</line></lines></tavrodisplay>";

// The part2 expected for kInner under the reference part1, in CRLF-broken lines.
constexpr const char* kPart2 =
    "BAjDdRsJ2wdJ1iSarKtwauXrHlFdgPjnm4S1pCVMLS8vOTyaUXXHye3HwylAulLtAuR0XET6kzcy\r\n"
    "SiTVqjLzBN5ZYkTAyegr1SF1JW2VUVr0xbnnIqIZzeHVt14BzSC0ymx/rzO7BxxgE6ZCM8sJXNJz\r\n"
    "hbcaoDYPhuMP8trLdneYRHueFWHyLAAFqOx6QWDX6b8eSwEuAea3AC9erp5uNPbHPFzXT5EprDII\r\n"
    "CTdUWAbHad08qpu1k3POFcJlON+UbCykMXps4iL1ZegbOB3jzmQZZpvCWOw=";

// The seed ignores blanks and line breaks, so the broken, flattened and re-blanked texts all give
// the same value; an empty text and a text of blanks only both give 0.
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

// The seed's own CRC against zlib's over the text without blanks, for every length around
// the 8-byte steps and blanks anywhere.
TEST(SecuredElement, SeedMatchesZlibCrcOfTextWithoutBlanks) {
  // 400 rounds cover lengths 0 to 99 four times each. The characters include a two-byte UTF-8
  // letter and the four blanks, and the expected value is zlib's crc32 over the non-blank
  // characters, starting from crc32(0, Z_NULL, 0).
  std::mt19937 gen(99);
  const std::string chars = "ABCDEFabcdef0123456789+/=\xc3\xa1 \t\r\n";
  for (int round = 0; round < 400; ++round) {
    std::string text, packed;
    const size_t len = static_cast<size_t>(round % 100);
    for (size_t i = 0; i < len; ++i) {
      const char c = chars[gen() % chars.size()];
      text += c;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
    }
    const auto expected = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                      reinterpret_cast<const Bytef*>(packed.data()),
                                                      static_cast<uInt>(packed.size())));
    ASSERT_EQ(SecuredElementSeed(text), expected) << '"' << text << '"';
  }
}

// The fixed byte source makes the writer's part1 equal to Part1Of0To254, so the whole document is
// known. WriteDocument(false) leaves out the declaration, which is exactly 38 characters long.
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

// Encoding with the reference part1 gives the same part2 the writer produced. Decoding accepts the
// root and type names in another case ("TAVRODISPLAY", "TavroDisplay").
TEST(SecuredElement, EncodeWithPart1AndDecode) {
  std::string element;
  ASSERT_TRUE(SecuredElementEncodeWithPart1(kInner, "tavrodisplay", Part1Of0To254(), element));
  EXPECT_NE(element.find(kPart2), std::string::npos);
  std::string payload;
  ASSERT_TRUE(SecuredElementDecode("<tavrodisplay type=\"base\">" + element + "</tavrodisplay>",
                                   "TAVRODISPLAY", "TavroDisplay", payload));
  EXPECT_EQ(payload, kInner);
}

// Builds the outer document around two part texts; root and data type default to the names the
// decoder is asked for.
std::string Envelope(const std::string& p1, const std::string& p2,
                     const std::string& root = "tavrodisplay",
                     const std::string& type = "tavrodisplay") {
  return "<" + root + " type=\"base\"><data type=\"" + type + "\"><part1>" + p1 +
         "</part1><part2>" + p2 + "</part2></data></" + root + ">";
}

// Removing every line break, adding blank lines after part1, and putting a blank and a stray "!"
// around part2 all decode to the same inner text.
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

// Encoding an empty payload fails. Each listed decode case returns false; only the text that is
// not well-formed XML throws EXmlParseException instead.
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

// An empty part1 gives seed 0, so part2 carries the payload only Base64-coded, and part1 is
// written as an empty element.
TEST(SecuredElement, ZeroSeedTransmitsUnscrambled) {
  std::string element;
  ASSERT_TRUE(SecuredElementEncodeWithPart1("<x/>", "t", "", element));
  EXPECT_EQ(element, "<data type=\"t\"><part1/><part2>PHgvPg==</part2></data>");
}

// Two calls give different keys in the reference layout of 348 characters, and every decoded key
// byte stays at 254 or below.
TEST(SecuredElement, CoderDrawsFreshKeys) {
  TSecuredElementCoder coder;
  const std::string a = coder.MakePart1(), b = coder.MakePart1();
  EXPECT_EQ(a.size(), 348u);
  EXPECT_NE(a, b);
  for (unsigned char c : Base64DecodeLenient(a)) ASSERT_LE(c, 254);
}

// The decoder's own Base64 table must accept and refuse exactly what the shared lenient
// decoder does: line layouts, blanks, padding anywhere, stray characters, dangling tails.
TEST(SecuredElement, Base64DecodeMatchesLenientDecoder) {
  const std::string p1 = Part1Of0To254();
  const char* fixed[] = {"",
                         "=",
                         "Q",
                         "QU",
                         "QUI",
                         "QUJD",
                         "QUJDR",
                         "QUJDRA",
                         "QUJDRA==",
                         "QUJDRA=",
                         "QU=JD",
                         "=QUJD",
                         " QU\tJD\r\nRA= = ",
                         "!!==",
                         "Q\r\nUJD",
                         "-_.:*\x80\xff",
                         "QUJD\r\n\r\nQUJD",
                         kPart2};
  for (const char* f : fixed)
    EXPECT_EQ(SecuredElementBase64Decode(f), Base64DecodeLenient(f)) << '"' << f << '"';
  EXPECT_EQ(SecuredElementBase64Decode(p1), Base64DecodeLenient(p1));
  // Random texts mostly from the alphabet, with breaks, blanks, '=' and other bytes between.
  std::mt19937 gen(1234);
  const std::string alpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string other = "\r\n\t =-_!.\x7f\x80\xc3\xff";
  for (int round = 0; round < 3000; ++round) {
    const size_t len = gen() % 200;
    const unsigned strayPercent = gen() % 40;
    std::string text;
    for (size_t i = 0; i < len; ++i)
      text += gen() % 100 < strayPercent ? other[gen() % other.size()] : alpha[gen() % 64];
    if (round % 3 == 0) text += std::string(gen() % 3, '=');
    ASSERT_EQ(SecuredElementBase64Decode(text), Base64DecodeLenient(text)) << '"' << text << '"';
  }
}

// The folded decode (second pass reading the first from the end) against the shared scramble,
// for every length around the 8-byte steps and cards with high bits, low bits and none, then
// random cards (the key stream runs in vector lanes, a lane mix-up shows only for some cards).
TEST(SecuredElement, UnscrambleMatchesScramble) {
  // The cards include 0, 1, the reference seed and half-set masks, then 40 random ones, each with
  // lengths 0 to 99. Both unscramble variants must match XorCardScramble and report whether every
  // output byte is below 0x80. The data copy is fresh for each call because it is passed as
  // non-const.
  std::vector<uint32_t> cards = {0u, 1u, 0x12345678u, 0xB89EE84Au, 0xFFFF0000u, 0x0000FFFFu};
  std::mt19937 rng(1213);
  for (int i = 0; i < 40; ++i) cards.push_back(static_cast<uint32_t>(rng()));
  for (uint32_t card : cards)
    for (size_t n = 0; n < 100; ++n) {
      std::string orig;
      for (size_t i = 0; i < n; ++i) orig += static_cast<char>(i * 37 + 5 + card);
      std::string expected = orig;
      XorCardScramble(expected, card, TScrambleDirection::sdDecode);
      bool expectedAscii = true;
      for (unsigned char c : expected) expectedAscii = expectedAscii && c < 0x80;
      for (auto unscramble : {SecuredElementUnscramble, SecuredElementUnscramblePortable}) {
        std::string data = orig, out;
        const bool ascii = unscramble(data, card, out);
        ASSERT_EQ(out, expected) << "card " << card << " length " << n;
        ASSERT_EQ(ascii, expectedAscii) << "card " << card << " length " << n;
      }
    }
  // An all-ASCII result is seen as such, and one high byte anywhere is found.
  for (size_t pos : {0u, 7u, 8u, 15u, 16u, 20u, 33u, 34u}) {
    std::string plain(34, 'a');
    if (pos < plain.size()) plain[pos] = static_cast<char>(0xE1);
    std::string scrambled = plain;
    XorCardScramble(scrambled, 0x12345678u, TScrambleDirection::sdEncode);
    for (auto unscramble : {SecuredElementUnscramble, SecuredElementUnscramblePortable}) {
      std::string data = scrambled, out;
      EXPECT_EQ(unscramble(data, 0x12345678u, out), pos >= plain.size()) << pos;
      EXPECT_EQ(out, plain);
    }
  }
}

}  // namespace
