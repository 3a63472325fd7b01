/*
 * Maps the server's method enum to Beast verbs and back through one table. The Allow header and
 * the method names come from that table, and reason texts come from Beast's status list. Endpoints
 * and documents are normalised to one form so that they can be compared, and THttpRequest::Header
 * searches the header list.
 */
#include "net/http/http_records.h"

#include <ostream>  // the Beast status printer needs it

#include <boost/beast/http/status.hpp>
#include <boost/beast/http/verb.hpp>
#include <utility>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace {

namespace http = boost::beast::http;

// The methods the servers tell apart, in the order of the Allow header.
constexpr std::pair<THTTPCommandType, http::verb> kCommandVerbs[] = {
    {hcHEAD, http::verb::head},      {hcGET, http::verb::get},     {hcPOST, http::verb::post},
    {hcDELETE, http::verb::delete_}, {hcPUT, http::verb::put},     {hcTRACE, http::verb::trace},
    {hcOPTION, http::verb::options}, {hcPATCH, http::verb::patch},
};

}  // namespace

THTTPCommandType HttpCommandTypeOf(std::string_view method) {
  // string_to_verb is case-sensitive, so "get" gives hcUnknown. A verb Beast knows but the table
  // lacks, such as CONNECT, also gives hcUnknown.
  const http::verb verb = http::string_to_verb(method);
  for (const auto& [type, v] : kCommandVerbs)
    if (v == verb) return type;
  return hcUnknown;
}

std::string_view HttpCommandName(THTTPCommandType type) {
  for (const auto& [t, verb] : kCommandVerbs) {
    if (t != type) continue;
    const auto name = http::to_string(verb);
    return {name.data(), name.size()};
  }
  return "UNKNOWN";
}

std::string HttpAllowHeader(THTTPCommandTypes allowed) {
  // hcUnknown has no table row, so it is written first by hand: {hcUnknown, hcGET} gives "UNKNOWN,
  // GET".
  std::string text = allowed.Has(hcUnknown) ? "UNKNOWN" : "";
  for (const auto& [t, verb] : kCommandVerbs) {
    if (!allowed.Has(t)) continue;
    if (!text.empty()) text += ", ";
    text += HttpCommandName(t);
  }
  return text;
}

std::string_view HttpReasonText(int status) {
  const http::status code = http::int_to_status(static_cast<unsigned>(status));
  if (code == http::status::unknown) return {};
  const auto reason = http::obsolete_reason(code);
  return {reason.data(), reason.size()};
}

std::string NormalizeHttpPath(std::string_view path) {
  std::string_view p = TrimControl(path);
  if (p.empty()) return {};
  size_t cut = p.find_first_of("?#");
  if (cut != std::string_view::npos) p = p.substr(0, cut);
  std::string out;
  out.reserve(p.size() + 2);
  // Example: " a\b?x=1" trims to "a\b?x=1", is cut to "a\b" and becomes "/a/b/". "?x" becomes "/",
  // and "/" stays "/".
  if (p.empty() || (p[0] != '/' && p[0] != '\\')) out += '/';
  for (char c : p) out += c == '\\' ? '/' : c;
  if (out.size() > 1 && out.back() != '/') out += '/';
  return out;
}

bool HttpEndpointMatches(std::string_view normalizedEndpoint, TEndpointMatch mode,
                         std::string_view normalizedDocument) {
  if (normalizedEndpoint.empty()) return true;
  if (mode == emExact) return AsciiIEquals(normalizedDocument, normalizedEndpoint);
  // Both forms end in "/", so the prefix "/api/" matches "/API/v1/" but not "/apiary/".
  return normalizedDocument.size() >= normalizedEndpoint.size() &&
         AsciiIEquals(normalizedDocument.substr(0, normalizedEndpoint.size()), normalizedEndpoint);
}

std::string THttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : Headers) {
    // The first match wins, and later headers of the same name are ignored.
    if (AsciiIEquals(n, name)) return v;
  }
  return {};
}
