// The real display against what a hostile network or a careless admin gives it: it must
// keep showing what the cash register sends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/test_support.h"
#include "display_process.h"
#include "document/tavro_display_xml.h"
#include "x_server.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using asio::ip::tcp;
using asio::ip::udp;
using namespace std::chrono_literals;
using namespace display_e2e;

class HostileInputE2E : public ::testing::Test {
 protected:
  void StartAndWait(const std::vector<std::string>& args) {
    ASSERT_TRUE(proc.StartAndWaitReady(args)) << proc.LogText() << proc.OutputText();
  }
  static void SendUdp(uint16_t port, const std::string& payload) {
    asio::io_context ioc;
    udp::socket s(ioc, udp::v4());
    s.send_to(asio::buffer(payload), udp::endpoint(asio::ip::address_v4::loopback(), port));
  }
  // The discovery answer of the display, or "" when none came within about 2 s.
  static std::string Discover(uint16_t discPort) {
    asio::io_context ioc;
    udp::socket s(ioc, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    s.non_blocking(true);
    std::string reply(2048, '\0');
    for (int i = 0; i < 100; ++i) {
      if (i % 10 == 0)
        s.send_to(asio::buffer(std::string(R"({"net_disc":"tavrodisplay","mode":"req"})")),
                  udp::endpoint(asio::ip::address_v4::loopback(), discPort));
      boost::system::error_code ec;
      udp::endpoint from;
      size_t got = s.receive_from(asio::buffer(reply), from, 0, ec);
      if (!ec) return reply.substr(0, got);
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

  TDisplayProcess proc;
};

// One datagram asking for lines of two thousand million characters used to take gigabytes
// and crash the display; the next text must be on screen within a second.
TEST_F(HostileInputE2E, HugeLineLengthInADocumentIsLimited) {
  uint16_t port = FreeUdpPort();
  StartAndWait({"-mode=udp", "-port=" + std::to_string(port), "-code=123-456",
                "-discport=" + std::to_string(FreeUdpPort())});
  TDisplayDocumentContent c;
  c.AccessCode = "417-263";  // a service code every display accepts by default
  c.Mode = tddmAll;
  c.DisplayLines = {"HUGE", "LEN"};
  c.ItemLines = {"item"};
  c.DisplayLineLen = 2147483647;
  c.ItemLineLen = 2147483647;
  const std::string doc = MakeDisplayDocument(c);
  for (int i = 0; i < 20 && !proc.WaitForLog("Display: HUGE\r\nLEN", 250ms); ++i)
    SendUdp(port, doc);
  ASSERT_TRUE(proc.WaitForLog("Display: HUGE\r\nLEN", 1s)) << proc.LogText();
  EXPECT_TRUE(proc.WaitForLog("line length 2147483647 limited to 400", 1s));

  const auto sent = std::chrono::steady_clock::now();
  SendUdp(port, "AFTER\r\nHUGE");
  EXPECT_TRUE(proc.WaitForLog("Display: AFTER\r\nHUGE", 1s)) << proc.LogText();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
  EXPECT_TRUE(proc.Running());
}

// Idle connections used to exhaust the descriptors (a thread and four descriptors each) and
// an accept error then aborted the program. With 1,100 idle connections under a limit of
// 1,024 open files, a new register's text is still shown.
TEST_F(HostileInputE2E, ThousandIdleTcpConnectionsUnderLowFileLimit) {
  struct rlimit rl {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < 1400) GTEST_SKIP() << "hard limit too low";
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < 1400) {
    rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
  }
  uint16_t port = FreeTcpPort();
  proc.SetOpenFileLimit(1024);
  StartAndWait(
      {"-mode=tcp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
  asio::io_context ioc;
  const tcp::endpoint target(asio::ip::address_v4::loopback(), port);
  std::vector<tcp::socket> idle;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (int i = 0; i < 1100 && std::chrono::steady_clock::now() < deadline; ++i) {
    tcp::socket s(ioc);
    boost::system::error_code ec;
    s.connect(target, ec);
    ASSERT_FALSE(ec) << i << ": " << ec.message();
    idle.push_back(std::move(s));
  }
  ASSERT_EQ(idle.size(), 1100u);
  ASSERT_TRUE(proc.Running()) << proc.OutputText();

  tcp::socket reg(ioc);
  reg.open(tcp::v4());
  reg.bind(tcp::endpoint(asio::ip::make_address("127.0.0.2"), 0));
  reg.connect(target);
  asio::write(reg, asio::buffer(std::string("STILL\r\nHERE")));
  EXPECT_TRUE(proc.WaitForLog("Display: STILL\r\nHERE", 5s)) << proc.LogText();
  EXPECT_TRUE(proc.WaitForLog("Connection limit", 1s));
  EXPECT_TRUE(proc.Running());
  idle.clear();
  EXPECT_EQ(proc.Terminate(10s), 0);
}

// A settings file that cannot be decoded used to abort the program at start. It starts with
// defaults, says why on standard error, and keeps the file until a real save.
TEST_F(HostileInputE2E, UndecodableSettingsFileStartsWithDefaults) {
  struct {
    const char* name;
    std::string bytes;  // "" = a folder in place of the file
  } cases[] = {
      {"Utf8BomThenCp1250", "\xEF\xBB\xBF[General]\r\nLogToFileLevel=9\r\nX=\x9A\r\n"},
      {"Utf16OddBytes", std::string("\xFF\xFE[\0G\0", 5)},
      {"Folder", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDisplayProcess p;
    fs::remove(p.SettingsFile());
    if (c.bytes.empty())
      fs::create_directories(p.SettingsFile());
    else
      std::ofstream(p.SettingsFile(), std::ios::binary) << c.bytes;
    uint16_t disc = FreeUdpPort();
    p.Start({"-port=" + std::to_string(FreeUdpPort()), "-discport=" + std::to_string(disc)});
    std::string reply = Discover(disc);
    EXPECT_NE(reply.find(R"("mode":"udp")"), std::string::npos) << reply << p.OutputText();
    EXPECT_TRUE(p.Running());
    EXPECT_NE(p.OutputText().find("Soubor nastavení nelze přečíst"), std::string::npos)
        << p.OutputText();
    if (!c.bytes.empty()) {
      std::ifstream in(p.SettingsFile(), std::ios::binary);
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, c.bytes);
    }
    EXPECT_EQ(p.Terminate(10s), 0);
  }
}

// A service manager's SIGTERM used to wait for somebody to press OK on an open message
// box. On a real X server (the offscreen platform never blocks) the box is open, SIGTERM
// closes it and the program ends normally, saving its settings.
TEST_F(HostileInputE2E, SigtermEndsTheProgramWhileAMessageBoxIsOpen) {
  if (RunCommand("command -v Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  TXvfb x;
  ASSERT_FALSE(x.Display.empty()) << "Xvfb did not start";
  asio::io_context ioc;
  udp::socket blocker(ioc, udp::endpoint(udp::v4(), 0));
  const uint16_t port = blocker.local_endpoint().port();
  proc.SetXDisplay(x.Display);
  StartAndWait(
      {"-mode=udp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
  ASSERT_TRUE(proc.WaitForLog("Message: Nelze aktivovat UDP server na portu", 10s))
      << proc.LogText() << proc.OutputText();
  // The box is up and its event loop runs; the media page has come up behind it.
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(proc.Running());
  // The box is above the window (xwininfo lists the top-most first), also after the media
  // page came up, which re-creates the window's surface.
  if (!RunCommand("command -v xwininfo").empty()) {
    std::istringstream tree(RunCommand("DISPLAY=" + x.Display + " xwininfo -root -children"));
    std::vector<long> areas;  // of the program's windows, top-most first
    for (std::string line; std::getline(tree, line);) {
      if (line.find("(\"TavroDisplay\"") == std::string::npos) continue;
      int w = 0, h = 0;
      const size_t geo = line.find(")  ");
      if (geo != std::string::npos && std::sscanf(line.c_str() + geo + 3, "%dx%d", &w, &h) == 2)
        areas.push_back(static_cast<long>(w) * h);
    }
    ASSERT_GE(areas.size(), 2u);
    EXPECT_LT(areas[0], areas[1]) << "the message box is not the top-most window";
  }
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(proc.Terminate(10s), 0) << proc.LogText();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
  EXPECT_NE(proc.SettingsText().find("[Forms\\TavroDspFrm]"), std::string::npos)
      << proc.SettingsText();
}

}  // namespace
