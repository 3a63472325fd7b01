#pragma once
// The single-byte code pages pole displays and their cash registers use: Windows-1250 (the
// display's own), and the DOS tables CP437 and CP852 that the displays carry in ROM.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum TSingleByteCodePage : uint8_t { sbcpWindows1250, sbcpCp437, sbcpCp852 };

// "windows-1250" / "cp1250" / "1250", "cp437" / "437", "cp852" / "852" (any letter case,
// also "ibm437", "ibm852"); nullopt for anything else.
std::optional<TSingleByteCodePage> SingleByteCodePageFromName(std::string_view name);
// "windows-1250", "cp437", "cp852".
std::string_view SingleByteCodePageName(TSingleByteCodePage page);

// The character of one byte (bytes below 0x80 are ASCII).
char16_t SingleByteToUnicode(TSingleByteCodePage page, unsigned char byte);
// Bytes -> UTF-8.
std::string SingleByteToUtf8(TSingleByteCodePage page, std::string_view bytes);
// UTF-8 -> bytes; characters the page lacks become '?'.
std::string Utf8ToSingleByte(TSingleByteCodePage page, std::string_view text);
