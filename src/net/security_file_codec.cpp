/*
 * Wraps a text payload in a data element of a given type and reads it back. Part1 holds random key
 * bytes in base64 lines, and their CRC-32 seeds a scramble of the payload's CP1250 bytes, which
 * part2 holds in base64. Encoding builds the element as text. Decoding and finding parse a whole
 * document with pugixml and take the first data child of the named root whose type matches,
 * ignoring case. Decoding reverses the scramble; finding returns the element's raw markup.
 * Malformed XML raises ETlsError; a missing element gives nullopt.
 */
#include "net/security_file_codec.h"

#include <zlib.h>

#include <pugixml.hpp>

#include "infra/code_page.h"
#include "infra/scramble.h"
#include "infra/secured_text.h"
#include "net/tls_settings.h"

namespace {

// CRC-32 over the key text without TAB, LF, CR and blanks, so line breaks never matter.
uint32_t KeySeed(std::string_view part1) {
  // Because whitespace is stripped, "AB\nCD" and "ABCD" give the same seed, so part1 reflowed over
  // other lines still decodes.
  std::string packed;
  packed.reserve(part1.size());
  for (char c : part1) {
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') packed += c;
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size()));
  return static_cast<uint32_t>(crc);
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Quotes are escaped only here because the encoder places this result inside a double-quoted
// attribute.
std::string EscapeAttr(std::string_view text) {
  std::string out = EscapeText(text);
  std::string res;
  for (char c : out) {
    if (c == '"')
      res += "&quot;";
    else
      res += c;
  }
  return res;
}

// Element text: the concatenated text and CDATA children.
std::string NodeText(const pugi::xml_node& node) {
  std::string text;
  // Comments and nested elements are skipped, so text split between CDATA and plain text still
  // joins.
  for (auto child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  }
  return text;
}

pugi::xml_node FindDataNode(const pugi::xml_document& doc, std::string_view rootName,
                            std::string_view typeName) {
  pugi::xml_node root = doc.document_element();
  // A missing root or a root with another name gives an empty node, which callers turn into
  // nullopt.
  if (!root || !AsciiIEquals(root.name(), rootName)) return {};
  for (auto child : root.children()) {
    if (child.type() != pugi::node_element || !AsciiIEquals(child.name(), "data")) continue;
    if (AsciiIEquals(child.attribute("type").value(), typeName)) return child;
  }
  return {};
}

void ParseOrRaise(pugi::xml_document& doc, std::string_view xmlText) {
  pugi::xml_parse_result res =
      doc.load_buffer(xmlText.data(), xmlText.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!res) throw ETlsError(std::string("XML parse error: ") + res.description());
}

}  // namespace

std::string SecurityElementEncode(std::string_view payload, std::string_view typeName) {
  std::string bytes = Utf8ToCp1250(payload);
  // Checked after conversion, so an empty payload is refused before any key is made.
  if (bytes.empty()) throw ETlsError("Secured element: empty payload");
  // 255 key bytes; their base64 lines become part1, and only the CRC-32 of those lines reaches the
  // scramble.
  std::string key(255, '\0');
  RandomBytes0To254(reinterpret_cast<uint8_t*>(key.data()), key.size());
  const std::string part1 = Base64EncodeLines(key);
  XorCardScramble(bytes, KeySeed(part1), TScrambleDirection::sdEncode);
  const std::string part2 = Base64EncodeLines(bytes);
  std::string out;
  out.reserve(part1.size() + part2.size() + 64);
  out.append("<data type=\"").append(EscapeAttr(typeName)).append("\"><part1>");
  out.append(EscapeText(part1)).append("</part1><part2>").append(EscapeText(part2));
  out.append("</part2></data>");
  return out;
}

std::optional<std::string> SecurityElementDecode(std::string_view xmlText,
                                                 std::string_view rootName,
                                                 std::string_view typeName) {
  pugi::xml_document doc;
  ParseOrRaise(doc, xmlText);
  pugi::xml_node data = FindDataNode(doc, rootName, typeName);
  if (!data) return std::nullopt;
  const std::string part1 = NodeText(data.child("part1"));
  const std::string part2 = NodeText(data.child("part2"));
  // An empty or undecodable part2 gives nullopt; an empty part1 still decodes, with the seed of
  // empty text.
  if (part2.empty()) return std::nullopt;
  std::string bytes = Base64DecodeLenient(part2);
  if (bytes.empty()) return std::nullopt;
  // The seed equals the encoding seed because KeySeed ignores whitespace that the base64 lines or
  // the file may add.
  XorCardScramble(bytes, KeySeed(part1), TScrambleDirection::sdDecode);
  return Cp1250ToUtf8(bytes);
}

std::optional<std::string> SecurityElementFind(std::string_view xmlText, std::string_view rootName,
                                               std::string_view typeName) {
  pugi::xml_document doc;
  ParseOrRaise(doc, xmlText);
  pugi::xml_node data = FindDataNode(doc, rootName, typeName);
  if (!data) return std::nullopt;
  struct TWriter : pugi::xml_writer {
    std::string out;
    void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
  } writer;
  // format_raw prints the element as one string, without indentation or line breaks.
  data.print(writer, "", pugi::format_raw);
  return writer.out;
}
