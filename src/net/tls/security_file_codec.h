#pragma once
// The secured element (document/secured_element.h) as the security file uses it: one `data`
// element per stored PEM text, looked up by its type below the `security` root.
#include <optional>
#include <string>
#include <string_view>

// `<data type="..."><part1>..</part1><part2>..</part2></data>`; empty payload raises.
std::string SecurityElementEncode(std::string_view payload, std::string_view typeName);

// Payload of the first `data` element of that type below a root named rootName, or nothing.
// Raises on malformed XML.
std::optional<std::string> SecurityElementDecode(std::string_view xmlText,
                                                 std::string_view rootName,
                                                 std::string_view typeName);
// The element itself, still encoded, or nothing.
std::optional<std::string> SecurityElementFind(std::string_view xmlText, std::string_view rootName,
                                               std::string_view typeName);
