#pragma once
// The parse routine with its exceptions, the element-text rule and the element/attribute
// lookups every reader of the document layer uses.
#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "infra/enum_set.h"
#include "infra/errors/exception_base.h"

TAVRO_EXCEPTION_CLASS(EXmlParseException, ERQBase);
TAVRO_EXCEPTION_CLASS(EXmlParseExceptionEntity, EXmlParseException);
TAVRO_EXCEPTION_CLASS(EXmlParseExceptionFirstCharBad, EXmlParseException);

enum TXmlLoadOption : uint8_t { xloPreserveWhiteSpace, xloFileException, xloEmptyException };
using TXmlLoadOptions = TEnumSet<TXmlLoadOption>;

// Parses a UTF-8 text. Raises ERQBase "Xml Doc Is Empty" for an empty text with
// xloEmptyException, and the EXmlParse… exceptions for malformed XML. A text without an
// element gives a document whose XmlDocumentElement is empty.
std::unique_ptr<pugi::xml_document> XmlParseText(std::string_view text, TXmlLoadOptions opts);
pugi::xml_node XmlDocumentElement(const pugi::xml_document& doc);

// Element-text rule: a text-like node gives its value; an element whose only child is a text
// node gives that text with every LF turned into CR LF, one whose only child is a CDATA
// section gives it unchanged; anything else gives def.
std::string XmlNodeText(pugi::xml_node node, std::string_view def = {});

// ASCII case-insensitive comparison of a DOM name (no length scan first).
bool NameIEquals(const char* name, std::string_view wanted);

// First child element whose name equals without regard to ASCII case.
pugi::xml_node XmlFindChild(pugi::xml_node parent, std::string_view name);
// Attribute lookups: without regard to ASCII case (texts) or exact (numbers, path conditions).
pugi::xml_attribute XmlFindAttribI(pugi::xml_node node, std::string_view name);
pugi::xml_attribute XmlFindAttrib(pugi::xml_node node, std::string_view name);
std::string StrAttribFromNodeDef(pugi::xml_node node, std::string_view name,
                                 std::string_view def = {});
bool StrAttribFromNodeEx(pugi::xml_node node, std::string_view name, std::string& result);
// Text of the first child element of that name (element-text rule).
std::string StrFromChildNode(pugi::xml_node node, std::string_view name, std::string_view def = {});

// Node path below start: segments separated by "\", each a name (case-insensitive) with
// optional "|attr=\"value\";…" conditions, or one of "*", "*-", "+", "-", "..", ".".
pugi::xml_node XmlNodePath(pugi::xml_node start, std::string_view path);

// Numbers as attributes carry them.
bool TryParseInt32(std::string_view text, int32_t& value);
// Unsigned 32-bit decimal into a signed field (two's complement above INT32_MAX); missing,
// malformed, negative or too large gives 0.
int32_t XmlAttribUInt32(pugi::xml_node node, std::string_view name);
