/*
 * Maps HTTP method text to THTTPCommandType and back, builds an Allow header value from a set of
 * types, gives reason phrases for status codes, normalises endpoint and document paths and matches
 * them, and looks up raw request headers. The path helpers work as a pair: both the endpoint and
 * the document go through NormalizeHttpPath before HttpEndpointMatches compares them, ignoring
 * ASCII case.
 */
#include "net/http_records.h"

#include "infra/code_page.h"

namespace {
// Sets the order in which HttpAllowHeader lists methods; hcUnknown is included, so an allowed set
// holding it adds "UNKNOWN" to the header.
constexpr THTTPCommandType kAllCommands[] = {hcUnknown, hcHEAD,  hcGET,    hcPOST, hcDELETE,
                                             hcPUT,     hcTRACE, hcOPTION, hcPATCH};
}

THTTPCommandType HttpCommandTypeOf(std::string_view method) {
  if (method == "HEAD") return hcHEAD;
  if (method == "GET") return hcGET;
  if (method == "POST") return hcPOST;
  if (method == "DELETE") return hcDELETE;
  if (method == "PUT") return hcPUT;
  if (method == "TRACE") return hcTRACE;
  if (method == "OPTIONS") return hcOPTION;
  if (method == "PATCH") return hcPATCH;
  return hcUnknown;
}

std::string_view HttpCommandName(THTTPCommandType type) {
  switch (type) {
    case hcUnknown:
      return "UNKNOWN";
    case hcHEAD:
      return "HEAD";
    case hcGET:
      return "GET";
    case hcPOST:
      return "POST";
    case hcDELETE:
      return "DELETE";
    case hcPUT:
      return "PUT";
    case hcTRACE:
      return "TRACE";
    case hcOPTION:
      return "OPTIONS";
    case hcPATCH:
      return "PATCH";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "UNKNOWN";
}

std::string HttpAllowHeader(THTTPCommandTypes allowed) {
  std::string text;
  // Example: a set holding hcPOST, hcGET and hcHEAD gives "HEAD, GET, POST", because kAllCommands
  // decides the order, not the set.
  for (THTTPCommandType t : kAllCommands) {
    if (!allowed.Has(t)) continue;
    if (!text.empty()) text += ", ";
    text += HttpCommandName(t);
  }
  return text;
}

std::string_view HttpReasonText(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    // Codes not listed, such as 206 or 429, get an empty reason, and SetResponseNo then stores an
    // empty ResponseText.
    default:
      return "";
  }
}

// Example: "  api\v1?x=1 " is trimmed to "api\v1?x=1", cut to "api\v1" and becomes "/api/v1/".
// "?q" becomes "/", since only a blank input stays empty.
std::string NormalizeHttpPath(std::string_view path) {
  size_t b = 0, e = path.size();
  while (b < e && static_cast<unsigned char>(path[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(path[e - 1]) <= 32) --e;
  if (b == e) return {};
  std::string_view p = path.substr(b, e - b);
  size_t cut = p.find_first_of("?#");
  if (cut != std::string_view::npos) p = p.substr(0, cut);
  std::string out;
  out.reserve(p.size() + 2);
  if (p.empty() || (p[0] != '/' && p[0] != '\\')) out += '/';
  for (char c : p) out += c == '\\' ? '/' : c;
  if (out.size() > 1 && out.back() != '/') out += '/';
  return out;
}

bool HttpEndpointMatches(std::string_view normalizedEndpoint, TEndpointMatch mode,
                         std::string_view normalizedDocument) {
  // An endpoint that is empty, or only spaces and control codes, normalises to empty and so
  // accepts every document.
  if (normalizedEndpoint.empty()) return true;
  if (mode == emExact) return AsciiIEquals(normalizedDocument, normalizedEndpoint);
  // Prefix mode compares characters, not path segments; since both sides end in "/", "/api/"
  // matches "/API/v1/" but not "/apiv1/".
  return normalizedDocument.size() >= normalizedEndpoint.size() &&
         AsciiIEquals(normalizedDocument.substr(0, normalizedEndpoint.size()), normalizedEndpoint);
}

std::string THTTPRequestInfo::RawHeaderValue(std::string_view name) const {
  for (const auto& [n, v] : RawHeaders) {
    // Returns the first of duplicate headers; a header present with an empty value looks the same
    // as an absent one.
    if (AsciiIEquals(n, name)) return v;
  }
  return {};
}
