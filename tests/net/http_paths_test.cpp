// Endpoint path normalisation, matching, method names.
#include <gtest/gtest.h>

#include "net/http/http_records.h"

namespace {

TEST(HttpPathTest, Normalisation) {
  // Backslashes become slashes, query and fragment are cut, surrounding whitespace and control
  // bytes are trimmed, and the result gains a leading and trailing slash; input that trims to
  // nothing stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"tavrodisplay\\v2\\", "/tavrodisplay/v2/"},
      {"/tavrodisplay/v2?x=1", "/tavrodisplay/v2/"},
      {"/tavrodisplay/v2#frag", "/tavrodisplay/v2/"},
      {"  \t/a/b \r\n", "/a/b/"},
      {"", ""},
      {" \x01 ", ""},
      {"/", "/"},
      {"?x", "/"},
      {"a", "/a/"},
      {"//a//b", "//a//b/"},  // repeated slashes stay
      {"\\", "/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeHttpPath(in), out) << in;
}

TEST(HttpPathTest, Matching) {
  const std::string ep = NormalizeHttpPath("tavrodisplay\\v2\\");
  // Matching ignores case and compares the slash-ended forms, so "/tavrodisplay/v/" is no prefix
  // match; an empty endpoint matches every path.
  EXPECT_TRUE(HttpEndpointMatches(ep, emExact, NormalizeHttpPath("/TavroDisplay/V2")));
  EXPECT_FALSE(HttpEndpointMatches(ep, emExact, NormalizeHttpPath("/tavrodisplay/v2/x")));
  EXPECT_TRUE(HttpEndpointMatches(ep, emPrefix, NormalizeHttpPath("/tavrodisplay/v2/x")));
  EXPECT_FALSE(HttpEndpointMatches(ep, emPrefix, NormalizeHttpPath("/tavrodisplay/v")));
  EXPECT_TRUE(HttpEndpointMatches("", emExact, "/anything/"));
}

TEST(HttpPathTest, MethodsAndAllowHeader) {
  // OPTIONS maps to hcOPTION, and HttpCommandName turns it back into "OPTIONS".
  EXPECT_EQ(HttpCommandTypeOf("OPTIONS"), hcOPTION);
  EXPECT_EQ(HttpCommandTypeOf("post"), hcUnknown);  // methods are case-sensitive
  EXPECT_EQ(HttpCommandTypeOf("PROPFIND"), hcUnknown);
  EXPECT_EQ(HttpCommandTypeOf("DELETE"), hcDELETE);
  EXPECT_EQ(HttpCommandTypeOf(""), hcUnknown);
  EXPECT_EQ(HttpCommandName(hcOPTION), "OPTIONS");
  EXPECT_EQ(HttpCommandName(hcUnknown), "UNKNOWN");
  EXPECT_EQ(HttpAllowHeader({hcPOST}), "POST");
  // The header lists methods in one fixed order whatever order they are given in, and keeps
  // UNKNOWN.
  EXPECT_EQ(HttpAllowHeader(
                {hcPATCH, hcUnknown, hcGET, hcOPTION, hcTRACE, hcPUT, hcDELETE, hcPOST, hcHEAD}),
            "UNKNOWN, HEAD, GET, POST, DELETE, PUT, TRACE, OPTIONS, PATCH");
}

TEST(HttpPathTest, StandardReasonTexts) {
  // Statuses with no standard text, including out-of-range ones, give an empty string.
  const std::pair<int, std::string_view> reasons[] = {
      {413, "Payload Too Large"},
      {204, "No Content"},
      {400, "Bad Request"},
      {200, "OK"},
      {401, "Unauthorized"},
      {405, "Method Not Allowed"},
      {431, "Request Header Fields Too Large"},
      {503, "Service Unavailable"},
      {299, ""},  // no standard text
      {-1, ""},
  };
  for (const auto& [status, text] : reasons) EXPECT_EQ(HttpReasonText(status), text) << status;
}

}  // namespace
