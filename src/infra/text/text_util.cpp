/*
 * Text helpers: trimming blanks and control bytes, hex digits and hex text, splitting a
 * Content-Type header into media type and charset, colour text, and splitting host:port. The
 * trimming helpers return views into their input, which stay valid only as long as the input does.
 */
#include "infra/text/text_util.h"

#include "infra/text/code_page.h"

namespace {

bool IsControl(char c) {
  // Every byte up to 32 trims, space and all ASCII control bytes included; 0x7F and higher bytes
  // do not.
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string_view TrimControlLeft(std::string_view s) {
  while (!s.empty() && IsControl(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimControlRight(std::string_view s) {
  while (!s.empty() && IsControl(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimControl(std::string_view s) {
  return TrimControlRight(TrimControlLeft(s));
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char HexDigitChar(unsigned value) {
  return "0123456789ABCDEF"[value & 15u];
}

std::string HexText(const uint8_t* bytes, size_t count, char separator) {
  std::string out;
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    if (i && separator != '\0') out += separator;
    out += HexDigitChar(bytes[i] >> 4);
    out += HexDigitChar(bytes[i]);
  }
  return out;
}

void SplitContentType(std::string_view header, std::string& mediaType, std::string& charset) {
  mediaType.clear();
  charset.clear();
  size_t start = 0;
  bool first = true;
  // The <= gives a trailing ';' a final empty part, which is skipped. The first part is kept even
  // when empty. Example: text/html; Charset="utf-8"; q=1 gives media type text/html; q=1 and
  // charset utf-8.
  while (start <= header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    std::string_view part = TrimControl(header.substr(start, end - start));
    start = end + 1;
    // Parameters after the first part: a later charset parameter overwrites an earlier one, and
    // the others are appended to the media type.
    if (!first) {
      size_t eq = part.find('=');
      if (eq != std::string_view::npos &&
          AsciiIEquals(TrimControl(part.substr(0, eq)), "charset")) {
        std::string_view value = TrimControl(part.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        charset = std::string(value);
        continue;
      }
      if (part.empty()) continue;
      mediaType += "; ";
    }
    mediaType += part;
    first = false;
  }
}

std::string ColorHexText(uint32_t argb, bool withAlpha) {
  // Reorders ARGB so that alpha comes last: 0x80FF0000 with alpha gives "#FF000080", without alpha
  // "#FF0000".
  const uint8_t bytes[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
  return "#" + HexText(bytes, withAlpha ? 4 : 3);
}

THostPortSplit SplitHostPort(std::string_view text) {
  THostPortSplit r;
  // Example: "[::1]:8080" gives host ::1 and port 8080.
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      r.Error = THostPortSplit::TError::hpsNoClosingBracket;
      r.Host = text.substr(1);
      return r;
    }
    r.Host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return r;
    if (rest[0] != ':') {
      r.Error = THostPortSplit::TError::hpsTextAfterBracket;
      return r;
    }
    // "[h]:" sets HasPort with an empty Port.
    r.Port = rest.substr(1);
    r.HasPort = true;
    return r;
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    r.Host = text;
  } else if (text.find(':', colon + 1) != std::string_view::npos) {
    r.Host = text;
    r.IsBareColons = true;
  } else {
    // Example: "a:80" gives host a and port 80.
    r.Host = text.substr(0, colon);
    r.Port = text.substr(colon + 1);
    r.HasPort = true;
  }
  return r;
}
