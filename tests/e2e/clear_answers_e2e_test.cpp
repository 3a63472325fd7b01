// The real display answering the person who sets it up: wrong protocols are named in the log
// instead of being shown to the customer.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;
using namespace display_e2e;

const std::string kStartupLog = "Display: TAVRO DISPLEJ\r\nČEKÁM NA DATA";

class ClearAnswersE2E : public ::testing::Test {
 protected:
  void StartAndWait(const std::vector<std::string>& args) {
    proc.Start(args);
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && proc.CountInLog(kStartupLog) < 2)
      std::this_thread::sleep_for(50ms);
    ASSERT_GE(proc.CountInLog(kStartupLog), 2u) << proc.LogText() << proc.OutputText();
  }
  TDisplayProcess proc;
};

// An HTTPS client or a plain HTTP request pointed at a display in TCP mode: logged with the
// peer and a hint; the band keeps what it showed. Pole text that merely starts like a method
// is still shown.
TEST_F(ClearAnswersE2E, OtherProtocolsInTcpModeAreLoggedNotShown) {
  const uint16_t port = FreeTcpPort();
  StartAndWait({"-mode=tcp", "-port=" + std::to_string(port),
                "-discport=" + std::to_string(FreeUdpPort())});
  RunCommand("curl -sk --max-time 2 -o /dev/null https://127.0.0.1:" + std::to_string(port) +
             "/tavrodisplay/v2/ -d x");
  EXPECT_TRUE(proc.WaitForLog(
      "Ignored data from 127.0.0.1: looks like HTTPS; this display is in TCP mode", 5s))
      << proc.LogText();

  asio::io_context ioc;
  auto send = [&](const std::string& bytes) {
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    asio::write(s, asio::buffer(bytes));
    std::this_thread::sleep_for(200ms);
  };
  send("POST /tavrodisplay/v2/ HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nBODY");
  EXPECT_TRUE(proc.WaitForLog("looks like an HTTP request; this display is in TCP mode", 5s));
  send("GET 2 FOR 1");
  EXPECT_TRUE(proc.WaitForLog("Display: GET 2 FOR 1", 5s)) << proc.LogText();
  EXPECT_EQ(proc.CountInLog("Display: POST"), 0u);
  EXPECT_EQ(proc.CountInLog("BODY"), 0u);
  EXPECT_EQ(proc.CountInLog("Display: \x16"), 0u);
}

TEST_F(ClearAnswersE2E, TlsRecordOverUdpIsLoggedNotShown) {
  const uint16_t port = FreeUdpPort();
  StartAndWait({"-mode=udp", "-port=" + std::to_string(port),
                "-discport=" + std::to_string(FreeUdpPort())});
  asio::io_context ioc;
  udp::socket s(ioc, udp::v4());
  const std::string hello("\x16\x03\x01\x00\x05HELLO", 10);
  for (int i = 0; i < 20 && !proc.WaitForLog("looks like HTTPS", 250ms); ++i)
    s.send_to(asio::buffer(hello), udp::endpoint(asio::ip::address_v4::loopback(), port));
  EXPECT_TRUE(proc.WaitForLog(
      "Ignored data from 127.0.0.1: looks like HTTPS; this display is in UDP mode", 1s))
      << proc.LogText();
  EXPECT_EQ(proc.CountInLog("HELLO"), 0u);
}

}  // namespace
