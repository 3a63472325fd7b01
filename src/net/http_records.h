#pragma once
// Request and response records of the HTTP endpoint server, as its request handler sees
// them, and the small helpers around them (path normalisation, method names).
#include <cstdint>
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

struct THTTPRequestInfo {
  std::string Command;  // method text as received
  THTTPCommandType CommandType = hcUnknown;
  std::string URI;          // request target as received
  std::string Document;     // path without query, percent-decoded
  std::string QueryParams;  // text after "?"
  std::string Version;      // "HTTP/1.1"
  std::string RemoteIP;
  uint16_t RemotePort = 0;
  std::optional<std::string> PostStream;  // the body; absent when the request has none
  int64_t ContentLength = -1;             // declared; -1 without the header
  std::string ContentType;                // Content-Type with its charset parameter taken out
  std::string CharSet;                    // the charset parameter
  THTTPHeaderList RawHeaders;
  std::string AuthType;     // scheme of the Authorization header
  std::string AuthData;     // its credentials; never log them
  bool AuthExists = false;  // credentials were accepted

  // First header of that name (ASCII case-insensitive), empty when absent.
  std::string RawHeaderValue(std::string_view name) const;
};

struct THTTPResponseInfo {
  int ResponseNo = 400;
  std::string ResponseText = "Bad Request";
  int64_t ContentLength = -1;  // -1 = length of ContentText
  std::string ContentType;
  std::string ContentText;  // body (the display sends none)
  THTTPHeaderList CustomHeaders;
  bool CloseConnection = false;

  // Sets the status and its standard reason text.
  void SetResponseNo(int status) {
    ResponseNo = status;
    ResponseText = std::string(HttpReasonText(status));
  }
};
