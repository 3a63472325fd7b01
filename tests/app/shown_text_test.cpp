// What reaches the screen: no characters that hide or reorder text, cuts by whole character.
#include "app/pole/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pole/text_fit.h"

namespace {

// Bidi controls, invisible format characters, noncharacters and C0/C1 controls other than CR and
// LF are removed; zero-width joiners stay. Each byte that is not valid UTF-8 becomes U+FFFD, and
// the byte after a bad lead byte is kept.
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
  // The case name is streamed with each failure to show which input broke.
  for (const auto& c : cases) EXPECT_EQ(CleanShownText(c.in), c.want) << c.name;
}

// GraphemePrefixBytes returns the byte length of the first n user-perceived characters. Marks,
// skin tones and joined emoji stay with their base, and a leading lone mark counts as one
// character.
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

// What the screen got before ShownLines did it in one pass: clean, make every break CR LF, cut
// each line. ShownLines must give exactly this.
std::string CleanNormaliseCut(std::string_view text, size_t chars) {
  // This reference cleans the text first, so removed characters between CR and LF cannot keep a
  // break from forming.
  const std::string normal = NormalizeLineBreaks(CleanShownText(text));
  std::string out;
  for (size_t start = 0;;) {
    size_t end = normal.find("\r\n", start);
    // The last line has no break after it.
    if (end == std::string::npos) end = normal.size();
    const std::string_view line(normal.data() + start, end - start);
    // Each line is cut on its own, so a long line never eats into the next.
    out.append(line.substr(0, GraphemePrefixBytes(line, chars)));
    // "ABCDEFG\r\n" keeps its trailing break: after the break, start equals the size, the empty
    // last line is appended, and the function returns. Empty input returns "".
    if (end == normal.size()) return out;
    out += "\r\n";
    // Skips both bytes of the CR LF pair.
    start = end + 2;
  }
}

TEST(ShownText, ShownLinesCleansBreaksAndCutsInOnePass) {
  const struct {
    const char* name;
    std::string in;
  } cases[] = {
      {"short lines", "AB\r\nCD"},
      {"long lines", "ABCDEFG\r\nHIJKLMN\r\nOP"},
      {"lone CR and LF, LF CR, CR CR LF", "ABCDE\rFGHIJ\nKL\n\rMN\r\r\nOPQRS"},
      {"a dropped character between CR and LF", std::string("ABCDE\r\x01\u202E\nFGHIJ")},
      {"breaks only", "\n\n\r\r\n\r"},
      {"marks at the cut and after a break", "Abc\u0301\u0323de\r\n\u0301xyzw"},
      {"joiner at a line end does not join across", "AB\u200D\r\n\U0001F4BBCDE"},
      {"controls, bidi and noncharacters in a long line", std::string("\x02"
                                                                      "A\u202EB\uFFFFC\tD\x7F"
                                                                      "E\u00ADF")},
      {"bytes that are no UTF-8",
       "\xC3\x28\xFF\xFF"
       "XYZ\r\nE"
       "\xEF\xBF\xBD"
       "Q"},
      {"trailing break", "ABCDEFG\r\n"},
      {"empty", ""},
  };
  // The limits cover cutting to nothing, one character, a mid-line cut and no cut at all.
  for (const auto& c : cases)
    for (size_t chars : {0, 1, 3, 1000})
      EXPECT_EQ(ShownLines(c.in, chars), CleanNormaliseCut(c.in, chars))
          << c.name << ", " << chars << " characters";
}

TEST(ShownText, ShownLinesOfAHugeLineHoldOnlyTheCut) {
  // Each line is 8 << 20 = 8,388,608 bytes, so only the default per-line limit,
  // kMaxShownLineChars, may survive.
  const std::string huge = std::string(8u << 20, 'x') + "\r\n" + std::string(8u << 20, 'y');
  EXPECT_EQ(ShownLines(huge),
            std::string(kMaxShownLineChars, 'x') + "\r\n" + std::string(kMaxShownLineChars, 'y'));
}

}  // namespace
