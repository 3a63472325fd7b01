#pragma once
// Request and response records of the HTTP endpoint server, as its request handler sees
// them, and the small helpers around them (path normalisation, method names).
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/net_types.h"

enum class THTTPCommandType {
  hcUnknown,
  hcHEAD,
  hcGET,
  hcPOST,
  hcDELETE,
  hcPUT,
  hcTRACE,
  hcOPTION,
  hcPATCH
};
using enum THTTPCommandType;
using THTTPCommandTypes = TEnumSet<THTTPCommandType>;

// Method type of a request line's method (exact, upper case); anything else is hcUnknown.
THTTPCommandType HttpCommandTypeOf(std::string_view method);
// "UNKNOWN", "HEAD", "GET", "POST", "DELETE", "PUT", "TRACE", "OPTIONS", "PATCH".
std::string_view HttpCommandName(THTTPCommandType type);
// The value of an "Allow" header: the allowed methods in the order above, joined by ", ".
std::string HttpAllowHeader(THTTPCommandTypes allowed);
// Standard reason text of a status code ("" for codes without one).
std::string_view HttpReasonText(int status);

// Endpoint and document normalisation: trimmed (codes <= 32), cut at "?" and "#", "\" -> "/",
// a leading "/" and, when longer than one character, a trailing "/". Empty stays empty.
std::string NormalizeHttpPath(std::string_view path);

enum class TEndpointMatch { emExact, emPrefix };
using enum TEndpointMatch;
// Empty normalised endpoint matches everything; ASCII letters compared without case.
bool HttpEndpointMatches(std::string_view normalizedEndpoint, TEndpointMatch mode,
                         std::string_view normalizedDocument);

using THTTPHeaderList = std::vector<std::pair<std::string, std::string>>;

// One request that passed the server's checks, as its handler gets it (moved, the body too).
struct THttpRequest {
  std::string Method;  // as received
  THTTPCommandType CommandType = hcUnknown;
  std::string Target;    // request target as received
  std::string Document;  // path without query, percent-decoded
  THTTPHeaderList Headers;
  std::string Peer;  // remote address as the server compares it
  uint16_t PeerPort = 0;
  int64_t ContentLength = -1;       // declared; -1 without the header
  std::optional<std::string> Body;  // absent when the request has none

  // First header of that name (ASCII case-insensitive), empty when absent.
  std::string Header(std::string_view name) const;
};

// What the handler answers. Status 0: no answer, the connection is closed (the display
// stops and drops the request). Error: handling failed; the server answers 500 and logs it.
struct THttpAnswer {
  int Status = 0;
  std::string Reason;  // empty: the standard reason text of Status
  THTTPHeaderList Headers;
  std::string Body;
  std::exception_ptr Error;

  static THttpAnswer WithStatus(int status) {
    THttpAnswer a;
    a.Status = status;
    return a;
  }
};
