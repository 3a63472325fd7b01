/*
 * Turns the facts about one request head and the server's settings into an answer, checked in a
 * fixed order: throttle, credentials, client address, then path, method and declared length. A
 * status of 0 lets the body be read.
 */
#include "net/http/http_request_policy.h"

#include <algorithm>

THttpVerdict DecideHttpRequest(const THttpRequestFacts& facts, const THttpRequestPolicy& policy) {
  THttpVerdict v;
  if (policy.Authenticate) {
    if (facts.Throttled > facts.Throttled.zero()) {
      // Guessing the code from this address: it waits, whatever it sends meanwhile.
      v.Status = 429;
      // Rounded up and never below one: 1.2 s remaining gives "Retry-After: 2", and 0.3 s gives 1.
      const auto secs = std::chrono::ceil<std::chrono::seconds>(facts.Throttled).count();
      v.Headers.emplace_back("Retry-After", std::to_string(std::max<int64_t>(secs, 1)));
      v.Refusal = facts.ThrottledOverall ? "too many wrong access codes on the server, answered 429"
                                         : "too many wrong access codes, answered 429";
      return v;
    }
    if (facts.HasAuthorization && !facts.CredentialsRefusal.empty()) {
      v.Status = 401;
      v.Text = "Unsupported authorization scheme.";
      v.Refusal = std::string(facts.CredentialsRefusal);
      return v;
    }
    if (!facts.HasAuthorization) {
      v.Status = 401;
      v.Refusal = "no credentials";
      return v;
    }
  }
  // This address test comes after authentication, so a barred address with bad credentials gets
  // 401, and its refusal is logged.
  if (!facts.ClientAllowed) {
    v.Status = 403;
    return v;
  }
  v.LogRequest = true;
  // A GET of "/" answers 200 whatever the endpoint, because it is tested before the endpoint.
  if (facts.CommandType == hcGET && facts.Document == "/") {
    v.Status = 200;
  } else if (!HttpEndpointMatches(policy.NormalizedEndpoint, policy.Mode,
                                  NormalizeHttpPath(facts.Document))) {
    v.Status = 404;
  } else if (!policy.Allowed.Has(facts.CommandType)) {
    v.Status = 405;
    v.Headers.emplace_back("Allow", HttpAllowHeader(policy.Allowed));
  } else if (facts.ContentLength > policy.MaxBodySize) {
    v.Status = 413;  // from the declared length, before any body byte is read
  }
  return v;
}
