// The real display program, started headless in a folder of its own, fed over loopback.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "document/tavro_display_xml.h"
#include "infra/secure/bearer_token.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;
using namespace display_e2e;

// Each test gets its own TDisplayProcess through this fixture and starts it with StartAndWait
// before sending anything.
class DisplayE2E : public ::testing::Test {
 protected:
  void StartAndWait(const std::vector<std::string>& args) {
    // The log is appended to the failure message, so a start that never reaches ready shows what
    // the program wrote.
    ASSERT_TRUE(proc.StartAndWaitReady(args)) << proc.LogText();
  }
  // Sends until the log shows `expected` (a datagram sent before the socket was bound is lost).
  bool SendUdpUntilLogged(uint16_t port, const std::string& payload, const std::string& expected) {
    asio::io_context ioc;
    udp::socket s(ioc, udp::v4());
    // At most 20 sends, each followed by up to 500 ms of waiting, so a server that never logs
    // fails after about 10 s instead of hanging.
    for (int i = 0; i < 20; ++i) {
      s.send_to(asio::buffer(payload), udp::endpoint(asio::ip::address_v4::loopback(), port));
      if (proc.WaitForLog(expected, 500ms)) return true;
    }
    return false;
  }

  TDisplayProcess proc;
};

TEST_F(DisplayE2E, PoleTextByUdpAndDiscovery) {
  uint16_t port = FreeUdpPort(), disc = FreeUdpPort();
  StartAndWait({"-mode=udp", "-port=" + std::to_string(port), "-discport=" + std::to_string(disc)});
  // The leading ESC @ is not in the expected text, and the 27 characters come out split after
  // "12.", the break the pole-text rules put in.
  EXPECT_TRUE(SendUdpUntilLogged(port, "\x1B@HELLO WORLD    TOTAL 12.50",
                                 "Display: HELLO WORLD    TOTAL 12.\r\n50"));
  // Five characters with no break come out as "KL" and "MNO".
  EXPECT_TRUE(SendUdpUntilLogged(port, "KLMNO", "Display: KL\r\nMNO"));

  // Discovery: the reply names the mode and port of the running server.
  asio::io_context ioc;
  // Binding to loopback port 0 lets the system pick a free port, and the discovery reply comes
  // back to that port.
  udp::socket s(ioc, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  s.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
            udp::endpoint(asio::ip::address_v4::loopback(), disc));
  std::string reply(2048, '\0');
  udp::endpoint from;
  // A non-blocking receive, polled up to 100 times 20 ms apart (about 2 s), means a missing reply
  // fails the checks below instead of blocking forever.
  s.non_blocking(true);
  size_t got = 0;
  for (int i = 0; i < 100 && got == 0; ++i) {
    boost::system::error_code ec;
    got = s.receive_from(asio::buffer(reply), from, 0, ec);
    // Any error here, including would-block, counts as nothing received yet.
    if (ec) {
      got = 0;
      std::this_thread::sleep_for(20ms);
    }
  }
  // The buffer is cut to the datagram's length, so the searches below see only received bytes.
  reply.resize(got);
  EXPECT_NE(reply.find(R"("mode":"rsp")"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("mode":"udp","port":)" + std::to_string(port) + "}"), std::string::npos)
      << reply;
  EXPECT_TRUE(proc.Running());
}

TEST_F(DisplayE2E, PoleTextByTcp) {
  uint16_t port = FreeTcpPort();
  StartAndWait(
      {"-mode=tcp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
  asio::io_context ioc;
  tcp::socket s(ioc);
  boost::system::error_code ec;
  // The server may not be listening yet: up to 50 tries 100 ms apart, closing the failed socket
  // before the next connect.
  for (int i = 0; i < 50; ++i) {
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
    if (!ec) break;
    s.close();
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(ec) << ec.message();
  asio::write(s, asio::buffer(std::string("ONE\r\nTWO")));
  EXPECT_TRUE(proc.WaitForLog("Display: ONE\r\nTWO", 5s)) << proc.LogText();
  // The literal is split in two because "\x0BFIRST" would read F as another hex digit of the
  // escape; the second vertical tab comes out as a line break.
  asio::write(s, asio::buffer(std::string("\x0B"
                                          "FIRST\x0BSECOND")));
  EXPECT_TRUE(proc.WaitForLog("Display: FIRST\r\nSECOND", 5s));
}

TEST_F(DisplayE2E, DocumentByHttpsWithBearerToken) {
  std::string secfile = std::string(TAVRO_BUILD_DIR) + "/tavro-secfile";
  if (!std::filesystem::exists(secfile)) GTEST_SKIP() << "tavro-secfile not built";
  int rc = -1;
  // Writes a self-signed EC certificate into the settings folder under the file name that HTTP
  // mode needs; without it the server does not start, as the test below shows.
  std::string out = RunCommand(secfile + " selfsigned --cn localhost --key-type ec --out " +
                                   (proc.SettingsDir() / "qpxwsbnc_qcsfcw.wrx").string() + " 2>&1",
                               &rc);
  ASSERT_EQ(rc, 0) << out;

  uint16_t port = FreeTcpPort();
  StartAndWait({"-mode=http", "-port=" + std::to_string(port), "-code=123-456",
                "-discport=" + std::to_string(FreeUdpPort())});
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "99.90"};
  c.ItemLines = {"Rohlík 2x 3.00", "Mléko 1x 24.90"};
  // Item-line length for the generated document.
  c.ItemLineLen = 30;
  std::filesystem::path body = proc.Dir() / "doc.xml";
  std::ofstream(body, std::ios::binary) << MakeDisplayDocument(c);
  std::string url = "https://127.0.0.1:" + std::to_string(port) + "/tavrodisplay/v2/";
  auto curl = [&](const std::string& contentType, const std::string& data) {
    return RunCommand(
        "curl -sk --max-time 10 -o /dev/null -w '%{http_code}' -X POST -H "
        "'Authorization: Bearer " +
        MakeBearerToken("123-456") + "' -H 'Content-Type: " + contentType + "' " + data + " " +
        url);
  };
  std::string status;
  // Repeats the whole POST until a 200, because the first requests can reach a server that is not
  // yet listening.
  for (int i = 0; i < 20; ++i) {  // the server may still be starting
    status = curl("application/xml; charset=utf-8", "--data-binary @" + body.string());
    if (status == "200") break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(status, "200");
  EXPECT_TRUE(proc.WaitForLog("Display: CELKEM\r\n99.90", 5s)) << proc.LogText();
  EXPECT_TRUE(proc.WaitForLog("Items: Rohlík 2x 3.00\r\nMléko 1x 24.90", 5s));
  // The same body without "charset=utf-8" is refused with 400.
  EXPECT_EQ(curl("application/xml", "--data-binary @" + body.string()), "400");
  // An empty body is answered 204.
  EXPECT_EQ(curl("application/xml; charset=utf-8", "--data-binary ''"), "204");
  // A wrong token never reaches the display.
  std::string wrong = RunCommand(
      "curl -sk --max-time 10 -o /dev/null -w '%{http_code}' -X POST -H 'Authorization: "
      "Bearer " +
      MakeBearerToken("999-999") + "' -H 'Content-Type: application/xml; charset=utf-8' " +
      "--data-binary @" + body.string() + " " + url);
  // A token made from another code gets 401.
  EXPECT_EQ(wrong, "401");
}

TEST_F(DisplayE2E, HttpWithoutSecurityFileIsReportedAndTheProgramRuns) {
  StartAndWait({"-mode=http", "-port=" + std::to_string(FreeTcpPort()), "-code=123-456",
                "-discport=" + std::to_string(FreeUdpPort())});
  // The missing file is named by its full path in the settings folder.
  EXPECT_TRUE(proc.WaitForLog(
      "Nelze aktivovat HTTP server, chybí " + (proc.SettingsDir() / "qpxwsbnc_qcsfcw.wrx").string(),
      5s))
      << proc.LogText();
  // The short wait followed by Running checks that the failure did not end the program.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(proc.Running());
}

TEST_F(DisplayE2E, SigtermClosesTheWindowAndEndsTheProgram) {
  StartAndWait(
      {"-port=" + std::to_string(FreeUdpPort()), "-discport=" + std::to_string(FreeUdpPort())});
  // Terminate returns the exit code, which must be 0 for an orderly close.
  EXPECT_EQ(proc.Terminate(10s), 0);
  EXPECT_FALSE(proc.Running());
}

TEST(DisplayE2EHelp, HelpPrintsUsageAndExits) {
  int rc = -1;
  // Run directly, without the test process wrapper: --help must print the options and exit with 0.
  std::string out = RunCommand(std::string(TAVRO_BUILD_DIR) + "/TavroDisplay --help", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("-formpos="), std::string::npos);
  EXPECT_NE(out.find("-closewait=N"), std::string::npos);
}

}  // namespace
