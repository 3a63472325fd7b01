#include "app/pole/pole_text.h"

#include <algorithm>

#include "app/pole/shown_text.h"
#include "infra/text/code_page.h"

namespace pole_text {

std::u16string Field(std::u16string_view s, std::u16string_view sep, int k) {
  if (k < 1 || sep.empty()) return {};
  size_t start = 0;
  for (int i = 1; i < k; ++i) {
    size_t pos = s.find(sep, start);
    if (pos == std::u16string_view::npos) return {};
    start = pos + sep.size();
  }
  size_t end = s.find(sep, start);
  if (end == std::u16string_view::npos) end = s.size();
  return std::u16string(s.substr(start, end - start));
}

std::u16string AfterLast(std::u16string_view s, std::u16string_view sep) {
  size_t pos = s.rfind(sep);
  if (pos == std::u16string_view::npos) return std::u16string(s);
  return std::u16string(s.substr(pos + sep.size()));
}

}  // namespace pole_text

namespace {

// The rules work on the received bytes: a Windows-1250 byte is one UTF-16 code unit, so byte
// positions are the positions the rules count, and only the two lines that come out are
// converted (a payload of megabytes is never converted or copied whole).

bool Contains(std::string_view s, std::string_view x) {
  return s.find(x) != std::string_view::npos;
}

std::string_view Field(std::string_view s, std::string_view sep, int k) {
  size_t start = 0;
  for (int i = 1; i < k; ++i) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) return {};
    start = pos + sep.size();
  }
  size_t end = s.find(sep, start);
  if (end == std::string_view::npos) end = s.size();
  return s.substr(start, end - start);
}

std::string_view AfterLast(std::string_view s, std::string_view sep) {
  size_t pos = s.rfind(sep);
  return pos == std::string_view::npos ? s : s.substr(pos + sep.size());
}

std::string_view Left(std::string_view s, size_t n) {
  return s.substr(0, std::min(n, s.size()));
}

std::string_view From(std::string_view s, size_t n) {  // n counted from 0
  return n >= s.size() ? std::string_view() : s.substr(n);
}

bool IsControl(char c) {
  return static_cast<unsigned char>(c) <= 0x1F;
}

constexpr size_t kPoleWidth = 24;
constexpr size_t kUnbounded = std::string_view::npos;
// Bytes converted at a time while a line is cut.
constexpr size_t kLineBlock = 4096;

// One line as UTF-8 without CR and LF (without any control when dropControls). Bounded
// (maxChars set): cleaned for the screen and cut to maxChars characters, converting only as
// much of the line as decides the cut.
std::string LineText(std::string_view bytes, bool dropControls, size_t maxChars) {
  std::string out;
  std::string kept;
  for (size_t pos = 0; pos < bytes.size(); pos += kLineBlock) {
    kept.clear();
    for (char c : bytes.substr(pos, kLineBlock))
      if (dropControls ? !IsControl(c) : (c != '\r' && c != '\n')) kept += c;
    if (maxChars == kUnbounded) {
      out += Cp1250ToUtf8(kept);
      continue;
    }
    out += CleanShownText(Cp1250ToUtf8(kept));
    // Once a character begins past the cut, nothing later changes what is shown.
    if (const size_t cut = GraphemePrefixBytes(out, maxChars); cut < out.size()) {
      out.resize(cut);
      return out;
    }
  }
  return out;
}

TPoleTextLines DecodeLines(std::string_view s, size_t maxChars) {
  std::string_view l1, l2;
  bool dropControls = false;
  if (Contains(s, "\x1B@")) {
    s = AfterLast(s, "\x1B@");
    if (Contains(s, "\r\n")) {
      l1 = Field(s, "\r\n", 1);
      l2 = Field(s, "\r\n", 2);
    } else {
      l1 = Left(s, kPoleWidth);
      l2 = From(s, kPoleWidth);
    }
  } else if (Contains(s, "\x0B")) {
    l1 = Field(s, "\x0B", 2);
    l2 = Field(s, "\x0B", 3);
    dropControls = true;
  } else if (Contains(s, "\x04")) {
    s = From(AfterLast(s, "\x04"), 4);
    l1 = Left(s, kPoleWidth);
    l2 = From(s, kPoleWidth);
  } else if (Contains(s, "\r\r")) {
    s = AfterLast(s, "\r\r");
    l1 = Left(s, kPoleWidth);
    l2 = From(s, kPoleWidth);
  } else if (Contains(s, "\r\n")) {
    l1 = Field(s, "\r\n", 1);
    l2 = Field(s, "\r\n", 2);
  } else if (Contains(s, "\r")) {
    l1 = Field(s, "\r", 1);
    l2 = Field(s, "\r", 2);
  } else if (Contains(s, "\n")) {
    l1 = Field(s, "\n", 1);
    l2 = Field(s, "\n", 2);
  } else {
    const size_t visible = static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !IsControl(c); }));
    const size_t h = visible / 2;
    l1 = Left(s, h);
    l2 = From(s, h);
  }
  return {LineText(l1, dropControls, maxChars), LineText(l2, dropControls, maxChars)};
}

}  // namespace

TPoleTextLines DecodePoleText(std::string_view payload) {
  return DecodeLines(payload, kUnbounded);
}

TPoleTextLines DecodePoleText(std::string_view payload, size_t maxLineChars) {
  return DecodeLines(payload, maxLineChars);
}

std::string PoleTextDisplayText(const TPoleTextLines& lines) {
  return lines.Line1 + "\r\n" + lines.Line2;
}
