// Pole-display payloads: escape decoding and the Windows-1250 conversion.
#include <gtest/gtest.h>

#include "send_escapes.h"
#include "send_options.h"

namespace {

using namespace std::string_literals;

TEST(SendEscapes, DecodingTable) {
  struct Case {
    std::string in;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\\x1b@HELLO", "\x1b@HELLO"},
      {"\\e@", "\x1b@"},
      {"A\\r\\nB", "A\r\nB"},
      {"\\t|\\v|\\f|\\a|\\b", "\t|\v|\f|\a|\b"},
      {"\\\\", "\\"},
      {"\\0", "\0"s},
      {"a\\0b", "a\0b"s},
      {"\\xFF\\xff\\x7", "\xff\xff\x07"},
      {"\\x1bA",
       "\x1b"
       "A"},               // two hex digits at most
      {"\\x41BC", "ABC"},  // "BC" is text, not more digits
      {"\\'\\\"\\?", "'\"?"},
      {"\\x04abcd30",
       "\x04"
       "abcd30"},
      {"Čaj \\x80",
       "\xc8"
       "aj \x80"},  // text to Windows-1250, escapes as written
      {"€5",
       "\x80"
       "5"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeRawEscapes(c.in), c.bytes) << c.in;
}

TEST(SendEscapes, MalformedEscapesAreUsageErrors) {
  for (const char* bad : {"\\", "abc\\", "\\q", "\\x", "\\xg1", "\\1", "\\u0041"})
    EXPECT_THROW(DecodeRawEscapes(bad), ESendUsage) << bad;
}

TEST(SendEscapes, TextArgumentsBecomeLines) {
  // One argument is one line: the CR LF keeps the display from halving it.
  EXPECT_EQ(BuildTextPayload({"HELLO"}, false), "HELLO\r\n");
  EXPECT_EQ(BuildTextPayload({"Celkem 125,50 Kč"}, false), "Celkem 125,50 K\xe8\r\n");
  EXPECT_EQ(BuildTextPayload({""}, false), "\r\n");
  EXPECT_EQ(BuildTextPayload({"Čaj", "12,50 Kč"}, false),
            "\xc8"
            "aj\r\n12,50 K\xe8");
  // Without --raw a backslash is just a character.
  EXPECT_EQ(BuildTextPayload({"a\\n"}, false), "a\\n\r\n");
  // With --raw the arguments go back to back.
  EXPECT_EQ(BuildTextPayload({"\\x1b@", "A\\r\\n", "B"}, true), "\x1b@A\r\nB");
  EXPECT_EQ(BuildTextPayload({"Celkem 125,50 Kč"}, true), "Celkem 125,50 K\xe8");
}

}  // namespace
