// The real display answering the person who sets it up: wrong protocols are named in the log
// instead of being shown to the customer.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "infra/secure/bearer_token.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;
using namespace display_e2e;

class ClearAnswersE2E : public ::testing::Test {
 protected:
  void StartAndWait(const std::vector<std::string>& args) {
    ASSERT_TRUE(proc.StartAndWaitReady(args)) << proc.LogText() << proc.OutputText();
  }
  TDisplayProcess proc;
};

// An HTTPS client or a plain HTTP request pointed at a display in TCP mode: logged with the
// peer and a hint; the band keeps what it showed. Pole text that merely starts like a method
// is still shown.
TEST_F(ClearAnswersE2E, OtherProtocolsInTcpModeAreLoggedNotShown) {
  const uint16_t port = FreeTcpPort();
  StartAndWait(
      {"-mode=tcp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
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
  // One line without a break is halved by the pole-text rules.
  EXPECT_TRUE(proc.WaitForLog("Display: GET 2\r\n FOR 1", 5s)) << proc.LogText();
  EXPECT_EQ(proc.CountInLog("Display: POST"), 0u);
  EXPECT_EQ(proc.CountInLog("BODY"), 0u);
  EXPECT_EQ(proc.CountInLog("Display: \x16"), 0u);
}

TEST_F(ClearAnswersE2E, TlsRecordOverUdpIsLoggedNotShown) {
  const uint16_t port = FreeUdpPort();
  StartAndWait(
      {"-mode=udp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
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

// Bad values of the program's own options stop it with exit code 2 and a reason; a typo in
// a "--" option does too, instead of starting a second display.
TEST(ClearAnswersCommandLine, BadValuesAndTyposExitWithTwo) {
  const std::string exe = std::string(TAVRO_BUILD_DIR) + "/TavroDisplay";
  const std::pair<const char*, const char*> cases[] = {
      {"-port=99999", "-port=99999: not a port (1..65535)"},
      {"-port=abc", "-port=abc: not a port"},
      {"-discport=0", "-discport=0: not a port"},
      {"-mode=ftp", "expected udp, tcp or http"},
      {"-code=12345", "an access code has the form 123-456"},
      {"--fullscren", "unknown option --fullscren (see --help)"},
  };
  for (const auto& [arg, errPart] : cases) {
    int rc = -1;
    std::string out = RunCommand("QT_QPA_PLATFORM=offscreen " + exe + " " + arg + " 2>&1", &rc);
    EXPECT_EQ(rc, 2) << arg << ": " << out;
    EXPECT_NE(out.find(errPart), std::string::npos) << arg << ": " << out;
  }
}

// "https" is the natural guess for the HTTPS mode: on the command line it selects it; in the
// settings file the old rule stays (unknown text runs UDP), but the start says so.
TEST_F(ClearAnswersE2E, HttpsAsModeName) {
  proc.WriteSettings("[General]\nLogToFileLevel=9\n[Settings]\nServerMode=https\n");
  const uint16_t port = FreeUdpPort();
  StartAndWait({"-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
  const std::string said =
      "[Settings] ServerMode=https is not a server mode: running UDP (ServerMode=http selects "
      "HTTPS";
  EXPECT_TRUE(proc.WaitForLog(said, 5s)) << proc.LogText();
  EXPECT_NE(proc.OutputText().find(said), std::string::npos) << proc.OutputText();
  EXPECT_EQ(proc.Terminate(10s), 0);

  TDisplayProcess http;
  http.Start({"-mode=https", "-port=" + std::to_string(FreeTcpPort()),
              "-discport=" + std::to_string(FreeUdpPort())});
  EXPECT_TRUE(http.WaitForLog("Nelze aktivovat HTTP server, chybí", 20s)) << http.LogText();
}

// A server that cannot start says why, in the log and on standard error, and the program
// keeps running.
TEST(ClearAnswersPortInUseE2E, PortInUseNamesTheCause) {
  asio::io_context ioc;
  udp::socket udpBlocker(ioc, udp::endpoint(udp::v4(), 0));
  tcp::acceptor tcpBlocker(ioc, tcp::endpoint(tcp::v4(), 0));
  const struct {
    const char* mode;
    const char* name;
    uint16_t port;
  } cases[] = {
      {"udp", "UDP", udpBlocker.local_endpoint().port()},
      {"tcp", "TCP", tcpBlocker.local_endpoint().port()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDisplayProcess proc;
    ASSERT_TRUE(
        proc.StartAndWaitReady({std::string("-mode=") + c.mode, "-port=" + std::to_string(c.port),
                                "-discport=" + std::to_string(FreeUdpPort())}));
    const std::string text = std::string("Nelze aktivovat ") + c.name + " server na portu " +
                             std::to_string(c.port) +
                             ": port už používá jiný program (možná další displej)";
    EXPECT_TRUE(proc.WaitForLog(text, 5s)) << proc.LogText();
    EXPECT_NE(proc.OutputText().find(text), std::string::npos) << proc.OutputText();
    EXPECT_TRUE(proc.Running());
  }
}

// Every refused HTTPS request and failed handshake is in the log with the peer and why.
TEST_F(ClearAnswersE2E, HttpsRefusalsAreLoggedWithPeerAndReason) {
  const std::string secfile = std::string(TAVRO_BUILD_DIR) + "/tavro-secfile";
  int rc = -1;
  std::string out = RunCommand(secfile + " selfsigned --cn localhost --key-type ec --out " +
                                   (proc.SettingsDir() / "qpxwsbnc_qcsfcw.wrx").string() + " 2>&1",
                               &rc);
  ASSERT_EQ(rc, 0) << out;
  const uint16_t port = FreeTcpPort();
  StartAndWait({"-mode=http", "-port=" + std::to_string(port), "-code=123-456",
                "-discport=" + std::to_string(FreeUdpPort())});
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  auto curl = [&](const std::string& args) {
    return RunCommand("curl -sk --max-time 5 -o /dev/null -w '%{http_code}' " + args);
  };
  std::string status;
  for (int i = 0; i < 20 && status != "404"; ++i) {
    status =
        curl("-H 'Authorization: Bearer " + MakeBearerToken("123-456") + "' " + base + "/nowhere");
    if (status != "404") std::this_thread::sleep_for(200ms);
  }
  // Plain HTTP to the HTTPS port: the handshake fails.
  RunCommand("curl -s --max-time 5 -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(status, "404");
  curl("-H 'Authorization: Bearer " + MakeBearerToken("123-456") + "' " + base +
       "/tavrodisplay/v2/");                           // GET
  curl("-X POST " + base + "/tavrodisplay/v2/ -d x");  // no token
  const char* expected[] = {"HTTPS refused 127.0.0.1: 404, no such endpoint: /nowhere",
                            "HTTPS refused 127.0.0.1: 405, method GET not allowed",
                            "HTTPS refused 127.0.0.1: no credentials",
                            "HTTPS refused 127.0.0.1: TLS handshake failed"};
  for (const char* e : expected) EXPECT_TRUE(proc.WaitForLog(e, 5s)) << e << "\n" << proc.LogText();
}

}  // namespace
