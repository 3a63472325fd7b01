// The real display program configured only by its settings file: it serves the stored mode,
// port and access code, and at SIGTERM writes its placement back into the same file without
// losing what was written there by hand.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <sstream>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "document/tavro_display_xml.h"
#include "infra/secure/secured_text.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
using namespace display_e2e;

TEST(DisplaySettingsE2E, SettingsFileDrivesTheServerAndKeepsHandEditsAtExit) {
  TDisplayProcess proc;
  uint16_t port = FreeTcpPort();
  const std::string hash = SecuredTextEncode("123-456");
  proc.WriteSettings(
      "; Pokladna 2, displej u vchodu\r\n"
      "[Settings]\r\n"
      "ServerMode=tcp\r\n"
      "ServerPort=" +
      std::to_string(port) +
      "\r\n"
      "SecuredHash=" +
      hash +
      "\r\n"
      "DisplayFillColor=#202020FF\r\n"
      "DisplayTextColor=#10E060FF\r\n"
      "ItemsFillColor=#202020FF\r\n"
      "Operator=Jana\r\n"
      "\r\n"
      "[General]\r\n"
      "LogToFileLevel=9\r\n");
  // No -mode, -port or -code: everything comes from the file.
  ASSERT_TRUE(proc.StartAndWaitReady({"-discport=" + std::to_string(FreeUdpPort())}))
      << proc.LogText();

  // Past the first timer tick: the idle media page (web engine) is up when the sale comes
  // and when the program is told to end.
  std::this_thread::sleep_for(1500ms);
  asio::io_context ioc;
  tcp::socket s(ioc);
  boost::system::error_code ec;
  for (int i = 0; i < 50; ++i) {
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
    if (!ec) break;
    s.close();
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(ec) << ec.message() << "\n" << proc.LogText();
  TDisplayDocumentContent c;
  c.AccessCode = "123-456";
  c.Mode = tddmMultiLine;
  c.DisplayLines = {"CELKEM", "99.90"};
  c.ItemLines = {"Rohlík 2x 3.00", "Mléko 1x 24.90"};
  asio::write(s, asio::buffer(MakeDisplayDocument(c)));
  EXPECT_TRUE(proc.WaitForLog("Display: CELKEM\r\n99.90", 5s)) << proc.LogText();
  s.close();

  EXPECT_EQ(proc.Terminate(20s), 0);
  std::string text = proc.SettingsText();
  EXPECT_EQ(text.rfind("; Pokladna 2, displej u vchodu\r\n[Settings]\r\n", 0), 0u) << text;
  EXPECT_EQ(IniValue(text, "Settings", "Operator"), "Jana") << text;
  EXPECT_EQ(IniValue(text, "General", "LogToFileLevel"), "9");
  EXPECT_EQ(IniValue(text, "Settings", "ServerMode"), "tcp");
  EXPECT_EQ(IniValue(text, "Settings", "ServerPort"), std::to_string(port));
  EXPECT_EQ(IniValue(text, "Settings", "SecuredHash"), hash);
  EXPECT_EQ(IniValue(text, "Settings", "DisplayTextColor"), "#10E060FF");
  // Keys the file did not have are added, the placement in its own section.
  EXPECT_EQ(IniValue(text, "Settings", "MultiLinesCount"), "15");
  for (const char* key : {"Left", "Top", "Width", "Height"})
    EXPECT_NE(IniValue(text, "Forms\\TavroDspFrm", key), "<missing>") << key << "\n" << text;
  EXPECT_EQ(IniValue(text, "Forms\\TavroDspFrm", "WindowState"), "<missing>");
}

}  // namespace
