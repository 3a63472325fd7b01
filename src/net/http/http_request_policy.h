#pragma once
// What the HTTPS server answers a request head before any body byte is read, decided from
// the head, the peer and the server's settings alone (no socket, no TLS), so that the order
// of the answers can be checked case by case.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/http_records.h"

struct THttpRequestFacts {
  THTTPCommandType CommandType = hcUnknown;
  std::string_view Document;   // percent-decoded path, without the query
  int64_t ContentLength = -1;  // declared; -1 without the header
  bool HasAuthorization = false;
  std::string_view CredentialsRefusal;  // why the credentials were refused; empty = accepted
  std::chrono::steady_clock::duration Throttled{};  // the address's remaining block
  bool ThrottledOverall = false;  // held back by the server-wide limit, not its own failures
  bool ClientAllowed = true;
};

struct THttpRequestPolicy {
  bool Authenticate = false;
  THTTPCommandTypes Allowed;
  std::string_view NormalizedEndpoint;
  TEndpointMatch Mode = emExact;
  int64_t MaxBodySize = 0;
};

struct THttpVerdict {
  int Status = 0;  // the answer; 0 = read the body and hand the request to the handler
  THTTPHeaderList Headers;
  std::string Text;         // plain-text body of the answer
  std::string Refusal;      // the reason to log as a refused attempt; empty for none
  bool LogRequest = false;  // passed the credential and address tests
};

THttpVerdict DecideHttpRequest(const THttpRequestFacts& facts, const THttpRequestPolicy& policy);
