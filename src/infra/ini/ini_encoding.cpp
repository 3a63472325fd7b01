/*
 * Turns ini file bytes into UTF-8 and back. When no encoding is given, DecodeIniBytes picks one
 * from the byte order mark, strips the mark, validates UTF-8 or UTF-16, and otherwise falls back
 * to Windows-1250. EncodeIniText prepends the mark its encoding calls for. Big-endian UTF-16 goes
 * through the little-endian path by swapping each byte pair.
 */
#include "infra/ini/ini_encoding.h"

#include <utility>

#include "infra/text/code_page.h"

namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

std::string SwapByteOrder(std::string_view bytes) {
  std::string out(bytes);
  // An odd final byte stays in place, and the decoder then rejects the odd length.
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

// UTF-16 LE bytes -> UTF-8; odd length or unpaired surrogates do not decode.
std::string DecodeUtf16Le(std::string_view bytes) {
  if (bytes.size() % 2 != 0) throw EIniReadError("Invalid UTF-16 text: odd number of bytes");
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = unit(i);
    // Only validates: a high surrogate must be followed by a low one, so D83D DE00 passes and a
    // lone DE00 throws; Utf16LeBytesToUtf8 does the conversion.
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= n || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF)
        throw EIniReadError("Invalid UTF-16 text: unpaired surrogate");
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      throw EIniReadError("Invalid UTF-16 text: unpaired surrogate");
    }
  }
  return Utf16LeBytesToUtf8(bytes);
}

std::string DecodeUtf8(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) throw EIniReadError("Invalid UTF-8 text");
  return std::string(bytes);
}

}  // namespace

std::string DecodeIniBytes(std::string_view bytes, TIniEncoding encoding, TIniEncoding* detected) {
  auto startsWith = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (encoding == TIniEncoding::ieUnknown) {
    // The three-byte UTF-8 mark is checked first; empty input and input without a recognised mark
    // are read as Windows-1250.
    if (startsWith(kBomUtf8))
      encoding = TIniEncoding::ieUtf8;
    else if (startsWith(kBomUtf16LE))
      encoding = TIniEncoding::ieUtf16LE;
    else if (startsWith(kBomUtf16BE))
      encoding = TIniEncoding::ieUtf16BE;
    else
      encoding = TIniEncoding::ieAnsi;
  }
  if (detected) *detected = encoding;
  switch (encoding) {
    case TIniEncoding::ieUtf8:
    case TIniEncoding::ieUtf8NoBom:
      // With an encoding given, a mark is removed only if present, so ieUtf8NoBom also reads a
      // file that has one.
      if (startsWith(kBomUtf8)) bytes.remove_prefix(kBomUtf8.size());
      return DecodeUtf8(bytes);
    case TIniEncoding::ieUtf16LE:
      if (startsWith(kBomUtf16LE)) bytes.remove_prefix(kBomUtf16LE.size());
      return DecodeUtf16Le(bytes);
    case TIniEncoding::ieUtf16BE:
      if (startsWith(kBomUtf16BE)) bytes.remove_prefix(kBomUtf16BE.size());
      return DecodeUtf16Le(SwapByteOrder(bytes));
    case TIniEncoding::ieAnsi:
    case TIniEncoding::ieUnknown:
      break;
  }
  // There is no mark check here, so a file read as ieAnsi keeps any mark bytes as text.
  return Cp1250ToUtf8(bytes);
}

std::string EncodeIniText(std::string_view text, TIniEncoding encoding) {
  switch (encoding) {
    case TIniEncoding::ieUtf8:
      return std::string(kBomUtf8) + std::string(text);
    case TIniEncoding::ieUtf8NoBom:
      return std::string(text);
    case TIniEncoding::ieUtf16LE:
      return std::string(kBomUtf16LE) + Utf8ToUtf16LeBytes(text);
    case TIniEncoding::ieUtf16BE:
      return std::string(kBomUtf16BE) + SwapByteOrder(Utf8ToUtf16LeBytes(text));
    case TIniEncoding::ieAnsi:
    case TIniEncoding::ieUnknown:
      break;
  }
  return Utf8ToCp1250(text);
}
