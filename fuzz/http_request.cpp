// HTTP request heads as the HTTPS server reads them: Beast's request parser fed the bytes
// in memory (the server's head limit), the facts the server takes from the head, and the
// answer DecideHttpRequest gives under a policy picked by the first byte.
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "net/http/http_records.h"
#include "net/http/http_request_policy.h"

namespace http = boost::beast::http;

namespace {
// The path the server takes from a request target: absolute form cut to its path,
// fragment and query removed.
std::string_view TargetPath(std::string_view target) {
  if (size_t sch = target.find("://"); sch != std::string_view::npos && sch < target.find('/')) {
    size_t slash = target.find('/', sch + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  target = target.substr(0, target.find('#'));
  return target.substr(0, target.find('?'));
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded as the server does; malformed sequences kept.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view head = fuzz::AsText(data + 1, size - 1);

  http::request_parser<http::string_body> parser;
  parser.header_limit(16 * 1024);
  parser.body_limit(64 * 1024);
  parser.eager(false);
  boost::beast::error_code ec;
  size_t used = parser.put(boost::asio::buffer(head.data(), head.size()), ec);
  if (ec || used > head.size() || !parser.is_header_done()) return 0;

  const auto& req = parser.get();
  THttpRequestFacts facts;
  facts.CommandType = HttpCommandTypeOf(req.method_string());
  const std::string document = PercentDecoded(TargetPath(req.target()));
  facts.Document = document;
  if (auto cl = parser.content_length()) facts.ContentLength = static_cast<int64_t>(*cl);
  facts.HasAuthorization = req.find(http::field::authorization) != req.end();
  facts.CredentialsRefusal = (pick & 2) ? "wrong access code" : "";
  facts.Throttled = (pick & 4) ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(0);
  facts.ClientAllowed = !(pick & 8);

  THttpRequest info;
  for (const auto& f : req) info.Headers.emplace_back(f.name_string(), f.value());
  (void)info.Header("Content-Type");

  THttpRequestPolicy policy;
  policy.Authenticate = pick & 1;
  policy.Allowed.Include(hcPOST);
  if (pick & 16) policy.Allowed.Include(hcPUT);
  const std::string endpoint = NormalizeHttpPath((pick & 32) ? "/display/" : "");
  policy.NormalizedEndpoint = endpoint;
  policy.Mode = (pick & 64) ? emPrefix : emExact;
  policy.MaxBodySize = 1024 * 1024;

  const THttpVerdict v = DecideHttpRequest(facts, policy);
  switch (v.Status) {
    case 0:
    case 200:
    case 401:
    case 403:
    case 404:
    case 405:
    case 413:
    case 429:
      break;
    default:
      std::abort();
  }
  if (v.Status == 0 && !policy.Allowed.Has(facts.CommandType)) std::abort();
  (void)HttpReasonText(v.Status);
  return 0;
}
