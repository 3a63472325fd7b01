/*
 * Recognises payloads from other protocols that reach the display port, and words a log hint for
 * them. DetectForeignProtocol first tests for a TLS record header, then for an HTTP request line
 * through IsRequestLine. ForeignProtocolHint turns the result and the running mode into one
 * sentence.
 */
#include "app/pole/foreign_protocol.h"

namespace {

// RFC 9110 token characters, as a method is made of.
bool IsTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Traced with "GET / HTTP/1.1\r\n": sp1 is 3, giving the method "GET"; sp2 is 5, giving the target
// "/"; the version is "HTTP/1.1", eight characters. For "GET 2 FOR 1\r\n" the version is "FOR 1"
// and the test fails. Text without CR LF is never a request line.
bool IsRequestLine(std::string_view text) {
  const size_t eol = text.find("\r\n");
  if (eol == std::string_view::npos) return false;
  std::string_view line = text.substr(0, eol);
  const size_t sp1 = line.find(' ');
  // A leading space would make the method empty.
  if (sp1 == 0 || sp1 == std::string_view::npos) return false;
  for (char c : line.substr(0, sp1))
    if (!IsTokenChar(c)) return false;
  const size_t sp2 = line.find(' ', sp1 + 1);
  // Two spaces in a row would make the target empty.
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
  for (char c : line.substr(sp1 + 1, sp2 - sp1 - 1))
    if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) return false;
  std::string_view version = line.substr(sp2 + 1);
  return version.size() == 8 && version.starts_with("HTTP/1.") && version[7] >= '0' &&
         version[7] <= '9';
}

}  // namespace

TForeignProtocol DetectForeignProtocol(std::string_view payload) {
  if (payload.size() >= 3 && payload[0] == 0x16 && payload[1] == 0x03 &&
      static_cast<unsigned char>(payload[2]) <= 0x04)
    return TForeignProtocol::fpTls;
  if (IsRequestLine(payload)) return TForeignProtocol::fpHttp;
  return TForeignProtocol::fpNone;
}

std::string ForeignProtocolHint(TForeignProtocol protocol, TTDServerMode runningMode) {
  // Any mode other than TCP or UDP is named "this".
  const char* mode = runningMode == tdsmTCP ? "TCP" : runningMode == tdsmUDP ? "UDP" : "this";
  std::string what;
  switch (protocol) {
    case TForeignProtocol::fpTls:
      what = "looks like HTTPS";
      break;
    case TForeignProtocol::fpHttp:
      what = "looks like an HTTP request";
      break;
    // Nothing foreign was found, so there is no hint, and an empty string is returned.
    case TForeignProtocol::fpNone:
      return {};
  }
  return what + "; this display is in " + mode + " mode (ServerMode=http selects HTTPS)";
}
