#include "net/tls/security_file_codec.h"

#include <pugixml.hpp>

#include "document/secured_element.h"
#include "infra/text/code_page.h"
#include "net/tls/tls_settings.h"

namespace {

pugi::xml_node FindDataNode(const pugi::xml_document& doc, std::string_view rootName,
                            std::string_view typeName) {
  pugi::xml_node root = doc.document_element();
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
  TSecuredElementCoder coder;
  std::string element;
  if (!coder.Encode(payload, typeName, element)) throw ETlsError("Secured element: empty payload");
  return element;
}

std::optional<std::string> SecurityElementDecode(std::string_view xmlText,
                                                 std::string_view rootName,
                                                 std::string_view typeName) {
  std::string payload;
  if (!SecuredElementDecode(xmlText, rootName, typeName, payload)) return std::nullopt;
  return payload;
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
  data.print(writer, "", pugi::format_raw);
  return writer.out;
}
