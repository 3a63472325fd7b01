#include "app/pole/pole_text.h"

#include <algorithm>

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

using pole_text::AfterLast;
using pole_text::Field;

bool Contains(std::u16string_view s, std::u16string_view x) {
  return s.find(x) != std::u16string_view::npos;
}

std::u16string Left(std::u16string_view s, size_t n) {
  return std::u16string(s.substr(0, std::min(n, s.size())));
}

std::u16string From(std::u16string_view s, size_t n) {  // n counted from 0
  return n >= s.size() ? std::u16string() : std::u16string(s.substr(n));
}

bool IsControl(char16_t c) {
  return c <= 0x1F;
}

std::u16string WithoutControls(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s)
    if (!IsControl(c)) out += c;
  return out;
}

std::u16string WithoutLineBreaks(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u'\r' && c != u'\n') out += c;
  return out;
}

constexpr size_t kPoleWidth = 24;

}  // namespace

TPoleTextLines DecodePoleText(std::string_view payload) {
  std::u16string s = Utf8ToUtf16(Cp1250ToUtf8(payload));
  std::u16string l1, l2;
  if (Contains(s, u"\x1B@")) {
    s = AfterLast(s, u"\x1B@");
    if (Contains(s, u"\r\n")) {
      l1 = Field(s, u"\r\n", 1);
      l2 = Field(s, u"\r\n", 2);
    } else {
      l1 = Left(s, kPoleWidth);
      l2 = From(s, kPoleWidth);
    }
  } else if (Contains(s, u"\x0B")) {
    l1 = WithoutControls(Field(s, u"\x0B", 2));
    l2 = WithoutControls(Field(s, u"\x0B", 3));
  } else if (Contains(s, u"\x04")) {
    s = From(AfterLast(s, u"\x04"), 4);
    l1 = Left(s, kPoleWidth);
    l2 = From(s, kPoleWidth);
  } else if (Contains(s, u"\r\r")) {
    s = AfterLast(s, u"\r\r");
    l1 = Left(s, kPoleWidth);
    l2 = From(s, kPoleWidth);
  } else if (Contains(s, u"\r\n")) {
    l1 = Field(s, u"\r\n", 1);
    l2 = Field(s, u"\r\n", 2);
  } else if (Contains(s, u"\r")) {
    l1 = Field(s, u"\r", 1);
    l2 = Field(s, u"\r", 2);
  } else if (Contains(s, u"\n")) {
    l1 = Field(s, u"\n", 1);
    l2 = Field(s, u"\n", 2);
  } else {
    size_t visible = 0;
    for (char16_t c : s)
      if (!IsControl(c)) ++visible;
    size_t h = visible / 2;
    l1 = Left(s, h);
    l2 = From(s, h);
  }
  return {Utf16ToUtf8(WithoutLineBreaks(l1)), Utf16ToUtf8(WithoutLineBreaks(l2))};
}

std::string PoleTextDisplayText(const TPoleTextLines& lines) {
  return lines.Line1 + "\r\n" + lines.Line2;
}
