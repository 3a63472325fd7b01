// The HTTPS server's body type under Beast's parser: a declared length is reserved exactly,
// and a chunked body grows to no more than the body limit.
#include <gtest/gtest.h>

#include <boost/beast/http/parser.hpp>

#include <string>

#include "net/http/http_exact_body.h"
#include "net/http/http_server.h"

namespace {

namespace http = boost::beast::http;

// Feeds a whole request to a parser in pieces of `piece` bytes; the parsed body.
std::string Parse(const std::string& wire, size_t piece, http::request_parser<THttpExactBody>& p) {
  p.body_limit(static_cast<uint64_t>(kHttpMaxBodySize));
  p.eager(true);
  boost::beast::error_code ec;
  size_t at = 0;
  std::string pending;
  for (int guard = 0; !p.is_done() && guard < 100000; ++guard) {
    if (at < wire.size()) {
      pending.append(wire, at, std::min(piece, wire.size() - at));
      at += std::min(piece, wire.size() - at);
    }
    const size_t used = p.put(boost::asio::buffer(pending), ec);
    if (ec == http::error::need_more) ec = {};
    EXPECT_FALSE(ec) << ec.message();
    if (ec) break;
    pending.erase(0, used);
  }
  EXPECT_TRUE(p.is_done());
  return p.get().body();
}

TEST(HttpExactBody, DeclaredLengthIsReservedExactly) {
  const std::string body(3 << 20, 'd');
  const std::string wire =
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
      body;
  http::request_parser<THttpExactBody> p;
  EXPECT_EQ(Parse(wire, 64 * 1024, p), body);
  EXPECT_EQ(p.get().body().capacity(), body.size());
}

TEST(HttpExactBody, ChunkedGrowthStopsAtTheBodyLimit) {
  const size_t chunk = 1 << 20;
  std::string wire = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string data(chunk, 'c');
  const size_t chunks = static_cast<size_t>(kHttpMaxBodySize) / chunk;  // exactly the limit
  for (size_t i = 0; i < chunks; ++i) wire += "100000\r\n" + data + "\r\n";
  wire += "0\r\n\r\n";
  http::request_parser<THttpExactBody> p;
  const std::string got = Parse(wire, 64 * 1024, p);
  EXPECT_EQ(got.size(), static_cast<size_t>(kHttpMaxBodySize));
  // A string's own doubling would have reached 60 MiB for this body.
  EXPECT_LE(p.get().body().capacity(), static_cast<size_t>(kHttpMaxBodySize));
}

}  // namespace
