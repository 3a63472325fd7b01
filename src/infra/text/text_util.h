#pragma once
// Small text helpers every layer shares: trimming, hexadecimal digits, the Content-Type
// split, colour texts and host[:port] texts. Byte-wise and locale-free.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Space, TAB, CR or LF: the blanks of XML texts and of command lines.
inline bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of code 32 or below (blanks and control characters) removed from the ends.
std::string_view TrimControl(std::string_view s);
std::string_view TrimControlLeft(std::string_view s);
std::string_view TrimControlRight(std::string_view s);

// 0..15 for 0-9, a-f, A-F; -1 otherwise.
int HexDigitValue(char c);
inline bool IsHexDigit(char c) {
  return HexDigitValue(c) >= 0;
}
// Upper-case digit of the low four bits.
char HexDigitChar(unsigned value);
// Two upper-case digits per byte, `separator` between bytes when it is not '\0'.
std::string HexText(const uint8_t* bytes, size_t count, char separator = '\0');

// A Content-Type value split into the media type (its other parameters kept, "; " between
// them) and the charset parameter (quotes removed). Blanks around parts are dropped.
void SplitContentType(std::string_view header, std::string& mediaType, std::string& charset);

// 0xAARRGGBB as "#RRGGBB", or "#RRGGBBAA" with the alpha.
std::string ColorHexText(uint32_t argb, bool withAlpha);

// "host", "host:port", "[v6]" or "[v6]:port". A text with more than one ':' outside brackets
// is a bare IPv6 address and has no port (IsBareColons tells the caller).
struct THostPortSplit {
  enum class TError { hpsOk, hpsNoClosingBracket, hpsTextAfterBracket };
  TError Error = TError::hpsOk;
  std::string_view Host;
  std::string_view Port;  // the text after the separating ':'
  bool HasPort = false;
  bool IsBareColons = false;  // several ':' and no brackets
};
THostPortSplit SplitHostPort(std::string_view text);
