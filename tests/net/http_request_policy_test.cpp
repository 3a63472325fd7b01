// The answers to a request head, in their fixed order, without sockets or TLS.
#include <gtest/gtest.h>

#include "net/http/http_request_policy.h"

namespace {

using namespace std::chrono_literals;

// One row of the table: the facts given, the expected status, and what else the verdict must
// carry. An empty refusal or header string means none is expected.
struct TPolicyCase {
  const char* name;
  THttpRequestFacts facts;
  int status;
  const char* refusal = "";
  // Compared against every verdict header joined as "Name: value" with no separator, so a row can
  // name only the one header it expects.
  const char* header = "";  // "Name: value" expected in the answer
  bool logRequest = false;
};

// The facts pass credentials by default (Authorization present, no refusal), so each row changes
// only what it tests.
THttpRequestFacts Facts(THTTPCommandType type, std::string_view document,
                        int64_t contentLength = 1) {
  THttpRequestFacts f;
  f.CommandType = type;
  f.Document = document;
  f.ContentLength = contentLength;
  f.HasAuthorization = true;
  return f;
}

// Takes the facts by value, so the shared `post` facts stay untouched for later rows.
template <class F>
THttpRequestFacts With(THttpRequestFacts f, F&& change) {
  change(f);
  return f;
}

TEST(HttpRequestPolicy, AnswersInTheirOrder) {
  const std::string endpoint = NormalizeHttpPath("tavrodisplay\\v2\\");
  THttpRequestPolicy policy;
  policy.Authenticate = true;
  policy.Allowed = {hcPOST};
  policy.NormalizedEndpoint = endpoint;
  policy.Mode = emExact;
  policy.MaxBodySize = 33554432;
  const auto post = Facts(hcPOST, "/tavrodisplay/v2/");
  // Together the rows fix the order of the checks: throttle 429 (Retry-After rounded up, e.g.
  // 1500ms gives 2 and 10ms gives 1), then credentials 401, address 403, root 200, path 404,
  // method 405, and last size 413 (33554432 passes, 33554433 does not). Status 0 means the request
  // goes on to the handler.
  const TPolicyCase cases[] = {
      {"handled", post, 0, "", "", true},
      {"exactly the size limit", Facts(hcPOST, "/tavrodisplay/v2", 33554432), 0, "", "", true},
      {"over the size limit", Facts(hcPOST, "/tavrodisplay/v2/", 33554433), 413, "", "", true},
      {"throttled beats everything", With(Facts(hcGET, "/"), [](auto& f) { f.Throttled = 1500ms; }),
       429, "too many wrong access codes, answered 429", "Retry-After: 2"},
      {"throttled below a second", With(post, [](auto& f) { f.Throttled = 10ms; }), 429,
       "too many wrong access codes, answered 429", "Retry-After: 1"},
      {"refused credentials",
       With(post, [](auto& f) { f.CredentialsRefusal = "wrong access code"; }), 401,
       "wrong access code"},
      {"no credentials", With(post, [](auto& f) { f.HasAuthorization = false; }), 401,
       "no credentials"},
      {"credentials before the address",
       With(post,
            [](auto& f) {
              f.HasAuthorization = false;
              f.ClientAllowed = false;
            }),
       401, "no credentials"},
      {"address not allowed", With(post, [](auto& f) { f.ClientAllowed = false; }), 403},
      {"root answers whatever the methods", Facts(hcGET, "/"), 200, "", "", true},
      {"other path", Facts(hcPOST, "/tavrodisplay/v2/extra"), 404, "", "", true},
      {"path before method", Facts(hcGET, "/other"), 404, "", "", true},
      {"method not allowed", Facts(hcGET, "/tavrodisplay/v2/"), 405, "", "Allow: POST", true},
      {"method before size", Facts(hcPUT, "/tavrodisplay/v2/", 33554433), 405, "", "Allow: POST",
       true},
  };
  for (const auto& c : cases) {
    const THttpVerdict v = DecideHttpRequest(c.facts, policy);
    EXPECT_EQ(v.Status, c.status) << c.name;
    EXPECT_EQ(v.Refusal, c.refusal) << c.name;
    EXPECT_EQ(v.LogRequest, c.logRequest) << c.name;
    std::string headers;
    for (const auto& [n, value] : v.Headers) headers += n + ": " + value;
    EXPECT_EQ(headers, c.header) << c.name;
    // Only a 401 for a request that did send Authorization carries a body text; a 401 for no
    // credentials has none.
    EXPECT_EQ(v.Text, c.status == 401 && c.facts.HasAuthorization
                          ? "Unsupported authorization scheme."
                          : "")
        << c.name;
  }
}

TEST(HttpRequestPolicy, WithoutAuthenticationNoCredentialsAreNeeded) {
  THttpRequestPolicy policy;
  policy.Allowed = {hcPOST};
  policy.MaxBodySize = 10;
  auto f = Facts(hcPOST, "/anything");
  f.HasAuthorization = false;
  // Authenticate stays false here, so the 5s throttle is ignored and the status is still 0.
  f.Throttled = 5s;                                   // only counts where credentials are checked
  EXPECT_EQ(DecideHttpRequest(f, policy).Status, 0);  // an empty endpoint matches every path
  // One byte over MaxBodySize 10: the size limit holds even without authentication.
  f.ContentLength = 11;
  EXPECT_EQ(DecideHttpRequest(f, policy).Status, 413);
}

}  // namespace
