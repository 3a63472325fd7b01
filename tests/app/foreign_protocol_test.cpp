/*
 * Checks two things. DetectForeignProtocol must sort a first received payload into TLS, HTTP or
 * neither, and ForeignProtocolHint must turn that result into a message naming the display's mode.
 * The detection rows run as one parameterised test, with each instance named after its row's Name,
 * so a failure names the payload that broke.
 */
#include "app/pole/foreign_protocol.h"

#include <gtest/gtest.h>

namespace {

struct TForeignCase {
  const char* Name;
  std::string Payload;
  TForeignProtocol Expected;
};

// Without this, gtest would print the struct as raw bytes, payload included. Printing only the
// name keeps failure output readable.
[[maybe_unused]] void PrintTo(const TForeignCase& c, std::ostream* os) {
  *os << c.Name;
}

class ForeignProtocolTable : public ::testing::TestWithParam<TForeignCase> {};

TEST_P(ForeignProtocolTable, Detect) {
  EXPECT_EQ(DetectForeignProtocol(GetParam().Payload), GetParam().Expected);
}

using enum TForeignProtocol;
// Besides the accepted forms, the rows pin the refusals: a TLS-looking prefix of only two bytes, a
// request line without CRLF, an HTTP/2 preface, an empty target, a space in the method, and a
// leading blank. Pole text that starts with GET but has no HTTP version must also stay fpNone, so
// ordinary display text is not taken for a request.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ForeignProtocolTable,
    ::testing::Values(TForeignCase{"TlsClientHello",
                                   std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc", 9), fpTls},
                      TForeignCase{"TlsRecord13", std::string("\x16\x03\x04\x00\x10", 5), fpTls},
                      TForeignCase{"TlsRecordSsl3", std::string("\x16\x03\x00", 3), fpTls},
                      TForeignCase{"NotTlsVersion", std::string("\x16\x03\x05\x00", 4), fpNone},
                      TForeignCase{"TooShortForTls", std::string("\x16\x03", 2), fpNone},
                      TForeignCase{"HttpPost", "POST /tavrodisplay/v2/ HTTP/1.1\r\nHost: x\r\n\r\n",
                                   fpHttp},
                      TForeignCase{"HttpGetOnlyRequestLine", "GET / HTTP/1.0\r\n", fpHttp},
                      TForeignCase{"PoleTextGet", "GET 2 FOR 1", fpNone},
                      TForeignCase{"PoleTextGetTwoLines", "GET 2 FOR 1\r\nTOTAL 5.00", fpNone},
                      TForeignCase{"NoLineEnd", "POST / HTTP/1.1", fpNone},
                      TForeignCase{"Http2Preface", "PRI * HTTP/2.0\r\n", fpNone},
                      TForeignCase{"BlankTarget", "POST  HTTP/1.1\r\n", fpNone},
                      TForeignCase{"SpaceInMethod", "PO ST / HTTP/1.1\r\n", fpNone},
                      TForeignCase{"LeadingBlank", " GET / HTTP/1.1\r\n", fpNone},
                      TForeignCase{"PoleControl", "\x1B@HELLO", fpNone},
                      TForeignCase{"Empty", "", fpNone}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ForeignProtocolHint, NamesTheModeAndTheWayOut) {
  EXPECT_EQ(ForeignProtocolHint(TForeignProtocol::fpTls, tdsmTCP),
            "looks like HTTPS; this display is in TCP mode (ServerMode=http selects HTTPS)");
  EXPECT_EQ(ForeignProtocolHint(TForeignProtocol::fpHttp, tdsmUDP),
            "looks like an HTTP request; this display is in UDP mode (ServerMode=http selects "
            "HTTPS)");
  // With nothing detected the hint is empty, whatever the mode.
  EXPECT_EQ(ForeignProtocolHint(TForeignProtocol::fpNone, tdsmUDP), "");
}

}  // namespace
