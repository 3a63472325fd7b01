#include "document/secured_element.h"

#include <zlib.h>

#include <chrono>

#include "document/xml_parse.h"
#include "document/xml_text.h"
#include "infra/code_page.h"
#include "infra/scramble.h"

uint32_t SecuredElementSeed(std::string_view part1Text) {
  // Whitespace never counts, so line breaks do not change the seed.
  std::string packed(part1Text.size(), '\0');
  size_t len = 0;
  for (char c : part1Text) {
    packed[len] = c;
    len += !(c == ' ' || c == '\t' || c == '\r' || c == '\n');
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(len));
  return static_cast<uint32_t>(crc);
}

TSecuredElementCoder::TSecuredElementCoder()
    : fSeed(static_cast<uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

std::string TSecuredElementCoder::MakePart1() {
  std::string key(255, '\0');
  auto* p = reinterpret_cast<uint8_t*>(key.data());
  if (fRandom) {
    fRandom(p, key.size());
  } else {
    // Seeded at creation, built on first use: readers never pay for it.
    if (!fGen) fGen.emplace(fSeed);
    std::uniform_int_distribution<int> dist(0, 254);
    for (auto& b : key) b = static_cast<char>(dist(*fGen));
  }
  return Base64EncodeLines(key);
}

bool TSecuredElementCoder::Encode(std::string_view payload, std::string_view typeName,
                                  std::string& element) {
  return SecuredElementEncodeWithPart1(payload, typeName, MakePart1(), element);
}

bool SecuredElementEncodeWithPart1(std::string_view payload, std::string_view typeName,
                                   std::string_view part1Text, std::string& element) {
  std::string bytes = Utf8ToCp1250(payload);
  if (bytes.empty()) return false;
  XorCardScramble(bytes, SecuredElementSeed(part1Text), TScrambleDirection::sdEncode);
  const std::string inner =
      XmlTagEnc("part1", part1Text) + XmlTagEnc("part2", Base64EncodeLines(bytes));
  element = XmlTagRaw("data", inner, XmlAttrib("type", typeName));
  return true;
}

namespace {

// The element's text when it is one text or CDATA node (element-text rule without the
// CR LF expansion), else empty.
std::string_view SingleTextOf(pugi::xml_node element) {
  const pugi::xml_node child = element.first_child();
  if (!child || child.next_sibling()) return {};
  if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) return {};
  return child.value();
}

}  // namespace

bool SecuredElementDecode(std::string_view text, std::string_view rootName,
                          std::string_view typeName, std::string& payload) {
  const auto doc = XmlParseText(text, {});
  const pugi::xml_node root = XmlDocumentElement(*doc);
  if (!root || !AsciiIEquals(root.name(), rootName)) return false;
  pugi::xml_node data;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element || !NameIEquals(n.name(), "data")) continue;
    const pugi::xml_attribute t = XmlFindAttrib(n, "type");
    if (t && AsciiIEquals(t.value(), typeName)) {
      data = n;
      break;
    }
  }
  if (!data) return false;
  // Line ends do not matter to the seed or to Base64, so the texts are used as parsed.
  const std::string_view part2 = SingleTextOf(XmlFindChild(data, "part2"));
  if (part2.empty()) return false;
  const uint32_t seed = SecuredElementSeed(SingleTextOf(XmlFindChild(data, "part1")));
  std::string bytes = Base64DecodeLenient(part2);
  if (bytes.empty()) return false;
  XorCardScramble(bytes, seed, TScrambleDirection::sdDecode);
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  payload = ascii ? std::move(bytes) : Cp1250ToUtf8(bytes);
  return true;
}
