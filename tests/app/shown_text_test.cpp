// What reaches the screen: no characters that hide or reorder text, cuts by whole character.
#include "app/pole/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, CleansWhatWouldLieOrShowBoxes) {
  const struct {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"right-to-left override would show 50,00", "TOTAL \u202E00,05\u202C", "TOTAL 00,05"},
      {"isolates and marks", "\u2067A\u2069\u200FB\u200E\u061C", "AB"},
      {"invisible format characters", "1\u200B2\u20603\uFEFF4\u00AD5", "12345"},
      {"joiners stay for emoji", "\U0001F469\u200D\U0001F4BB", "\U0001F469\u200D\U0001F4BB"},
      {"noncharacters", "A\uFDD0B\uFFFEC\uFFFF\U0001FFFF\U0010FFFE", "ABC"},
      {"controls go, line breaks stay", std::string("A\x1B@\tB\r\nC\x7F\u0085D\x00", 13),
       "A@B\r\nCD"},
      {"Czech and the replacement character stay", "Příliš \uFFFD žluťoučký",
       "Příliš \uFFFD žluťoučký"},
      {"bytes that are no UTF-8", "A\xC3\x28\xFF", "A\uFFFD(\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanShownText(c.in), c.want) << c.name;
}

TEST(ShownText, CutsByUserPerceivedCharacter) {
  const struct {
    const char* name;
    std::string in;
    size_t chars;
    std::string want;
  } cases[] = {
      {"plain", "ABCDEF", 3, "ABC"},
      {"combining accent stays with its letter", "Ae\u0301\u0323B", 2, "Ae\u0301\u0323"},
      {"precomposed letters", "ščř", 2, "šč"},
      {"emoji with skin tone and joiner sequence",
       "\U0001F44D\U0001F3FD\U0001F469\u200D\U0001F4BBX", 2,
       "\U0001F44D\U0001F3FD\U0001F469\u200D\U0001F4BB"},
      {"shorter than the limit", "ab", 5, "ab"},
      {"zero", "ab", 0, ""},
      {"a leading mark counts as a character", "\u0301ab", 1, "\u0301"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.in.substr(0, GraphemePrefixBytes(c.in, c.chars)), c.want) << c.name;
}

}  // namespace
