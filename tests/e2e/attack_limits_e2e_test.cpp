// The real display under the second round of attacks from the shop's network, on loopback:
// guessing the access code from many addresses, a flood of texts against the log folder, a
// flood of discovery requests, and the TLS suites a scanner finds. Each test states the
// figures it checks; every loop is bounded in count and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "display_process.h"
#include "https_display_setup.h"
#include "infra/secure/secured_text.h"
#include "net/http_test_support.h"
#include "net/tls/security_file.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::udp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using httptest::TTlsClient;

const std::string kBuildDir = TAVRO_BUILD_DIR;
const std::string kCode = "123-456";

bool HaveDisplay() {
  return fs::exists(kBuildDir + "/TavroDisplay");
}

// The display in HTTPS mode with the test certificate; extraSettings go into [Settings].
class HttpsDisplay {
 public:
  bool Start(const std::string& extraSettings = {}) {
    fPort = display_e2e::FreeTcpPort();
    display_e2e::WriteHttpsDisplaySettings(fProc, fPort, kCode, extraSettings);
    fProc.Start({"-discport=" + std::to_string(display_e2e::FreeUdpPort())});
    // Ready once GET / with the right token from the register's address answers 200; that
    // also makes 127.0.0.1 a known register.
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && fProc.Running()) {
      if (Get("127.0.0.1", MakeBearerToken(kCode)) == 200) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }
  // Status of GET / from `from` with the given token (0: no answer).
  unsigned Get(const std::string& from, const std::string& token) {
    TTlsClient c;
    if (c.Connect(fPort, 3s, from)) return 0;
    return c.Request(httptest::http::verb::get, "/", token);
  }

  display_e2e::TDisplayProcess fProc;
  uint16_t fPort = 0;
};

// Addresses 127.0.0.10 and up take turns guessing, a new one every request, from four
// threads at once for five seconds (about the 1,400-1,900 guesses a second of the attack).
// Figures: at most two wrong codes are checked (401) a second, plus the few of the start;
// the register on 127.0.0.1 gets 200 on every one of its requests meanwhile.
TEST(AttackLimitsE2E, GuessingFromManyAddressesIsBoundOverallWhileTheRegisterWorks) {
  if (!HaveDisplay()) GTEST_SKIP() << "build/TavroDisplay missing";
  HttpsDisplay d;
  ASSERT_TRUE(d.Start()) << d.fProc.LogText();
  const std::string wrong = MakeBearerToken("999-111");
  std::atomic<int> checked{0}, refused{0}, other{0}, next{0};
  std::atomic<bool> stop{false};
  const auto attackTime = 5s;
  std::vector<std::thread> guessers;
  for (int t = 0; t < 4; ++t) {
    guessers.emplace_back([&] {
      while (!stop) {
        const int n = next++;
        if (n >= 20000) break;  // bound on the count, whatever the speed
        const std::string from =
            "127.0." + std::to_string(1 + n / 200) + "." + std::to_string(10 + n % 200);
        const unsigned status = d.Get(from, wrong);
        if (status == 401)
          ++checked;
        else if (status == 429)
          ++refused;
        else
          ++other;
      }
    });
  }
  int registerOk = 0, registerTries = 0;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < attackTime) {
    ++registerTries;
    registerOk += d.Get("127.0.0.1", MakeBearerToken(kCode)) == 200;
    std::this_thread::sleep_for(200ms);
  }
  stop = true;
  for (auto& g : guessers) g.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // 2 a second over the time, 2 at the start, and 2 for the last, partly counted second.
  EXPECT_LE(checked.load(), static_cast<int>(2 * seconds) + 4)
      << "checked " << checked << " refused " << refused << " in " << seconds << " s";
  EXPECT_GE(refused.load(), 5 * checked.load()) << "the attack did not run at full speed";
  EXPECT_EQ(registerOk, registerTries);
  EXPECT_GE(registerTries, 10);  // a post every half second or better, also on a slow build
  EXPECT_TRUE(d.fProc.WaitForLog("too many wrong access codes on the server, answered 429", 5s));
}

// A scanner offering only CBC suites on TLS 1.2: refused under TlsCiphers=modern, accepted
// under the default; an ECDHE AEAD suite and TLS 1.3 are accepted under both.
TEST(AttackLimitsE2E, ModernCiphersRefuseCbcSuitesCompatibleAcceptsThem) {
  if (!HaveDisplay()) GTEST_SKIP() << "build/TavroDisplay missing";
  if (display_e2e::RunCommand("command -v openssl").empty()) GTEST_SKIP() << "openssl missing";
  struct TCase {
    const char* setting;
    bool cbcAccepted;
  };
  for (const TCase c : {TCase{"", true}, TCase{"TlsCiphers=modern\r\n", false},
                        TCase{"TlsCiphers=compatible\r\n", true}}) {
    HttpsDisplay d;
    ASSERT_TRUE(d.Start(c.setting)) << d.fProc.LogText();
    auto handshake = [&](const std::string& options) {
      int rc = -1;
      const std::string out = display_e2e::RunCommand(
          "echo | timeout 10 openssl s_client -connect 127.0.0.1:" + std::to_string(d.fPort) + " " +
              options + " 2>&1",
          &rc);
      return rc == 0 && out.find("Cipher is (NONE)") == std::string::npos &&
             out.find("Cipher is ") != std::string::npos;
    };
    EXPECT_EQ(handshake("-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA"),
              c.cbcAccepted)
        << c.setting;
    EXPECT_TRUE(handshake("-tls1_2 -cipher ECDHE-ECDSA-AES128-GCM-SHA256")) << c.setting;
    EXPECT_TRUE(handshake("-tls1_3")) << c.setting;
  }
}

// A UDP flood of changing texts at full speed for four seconds, detail logging on. Figures:
// the log folder stays under 1 MB; no second holds more than 20 "Display:" lines plus the
// summary and its last text; the last text sent is in the log within two seconds.
TEST(AttackLimitsE2E, TextFloodKeepsTheLogSmallAndItsLastTextLogged) {
  if (!HaveDisplay()) GTEST_SKIP() << "build/TavroDisplay missing";
  display_e2e::TDisplayProcess proc;
  const uint16_t port = display_e2e::FreeUdpPort();
  ASSERT_TRUE(proc.StartAndWaitReady({"-mode=udp", "-port=" + std::to_string(port),
                                      "-discport=" + std::to_string(display_e2e::FreeUdpPort())}))
      << proc.LogText();
  asio::io_context ioc;
  udp::socket s(ioc, udp::v4());
  const udp::endpoint to(asio::ip::address_v4::loopback(), port);
  const auto t0 = Clock::now();
  int sent = 0;
  while (Clock::now() - t0 < 4s && sent < 400000) {
    const std::string text = "FLOOD " + std::to_string(sent) + "\r\n" + std::string(200, 'x');
    boost::system::error_code ec;
    s.send_to(asio::buffer(text), to, 0, ec);
    ++sent;
    if (sent % 200 == 0) std::this_thread::sleep_for(1ms);  // let the socket drain a little
  }
  // The flood may have overrun the socket, and a slow (sanitizer) build may still be working
  // through it, so the last text is sent again each 3 s until it is logged (15 s at most).
  std::this_thread::sleep_for(300ms);
  bool lastLogged = false;
  for (int i = 0; i < 5 && !lastLogged; ++i) {
    s.send_to(asio::buffer(std::string("FLOOD END\r\nLAST")), to);
    lastLogged = proc.WaitForLog("Display: FLOOD END\r\nLAST", 3s);
  }
  EXPECT_TRUE(lastLogged) << "sent " << sent;
  EXPECT_TRUE(proc.WaitForLog("within one second not logged; the last one follows)", 1s));
  uintmax_t folder = 0;
  for (const auto& e : fs::recursive_directory_iterator(proc.Dir() / "Log"))
    if (e.is_regular_file()) folder += e.file_size();
  EXPECT_LT(folder, 1000000u) << sent << " texts sent";
  EXPECT_LE(proc.CountInLog("Display: FLOOD "), 30u * 7) << sent << " texts sent";
}

// Resident memory of a process in KiB (0 when gone).
long RssKb(pid_t pid) {
  return display_e2e::ProcStatusKib(pid, "VmRSS:");
}

// Four senders push 1-MiB writes without a pause over TCP for four seconds (at most 256 MiB
// each, a new connection when the display closes one). Figures: the display's resident
// memory grows by less than 200 MB (unbounded buffers grew by gigabytes), it logs the drops,
// and a pole text sent afterwards is shown.
TEST(AttackLimitsE2E, TcpStreamsWithoutPauseKeepMemoryFlat) {
  if (!HaveDisplay()) GTEST_SKIP() << "build/TavroDisplay missing";
  display_e2e::TDisplayProcess proc;
  const uint16_t port = display_e2e::FreeTcpPort();
  ASSERT_TRUE(proc.StartAndWaitReady({"-mode=tcp", "-port=" + std::to_string(port),
                                      "-discport=" + std::to_string(display_e2e::FreeUdpPort())}))
      << proc.LogText();
  const long before = RssKb(proc.Pid());
  std::atomic<long> peak{before};
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      asio::io_context ioc;
      const std::string chunk(1 << 20, 'x');
      const auto end = Clock::now() + 4s;
      int written = 0;
      while (Clock::now() < end && written < 256 && !stop) {
        asio::ip::tcp::socket s(ioc);
        boost::system::error_code ec;
        s.connect({asio::ip::address_v4::loopback(), port}, ec);
        while (!ec && Clock::now() < end && written < 256) {
          asio::write(s, asio::buffer(chunk), ec);
          ++written;
        }
      }
    });
  }
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end) {
    peak = std::max(peak.load(), RssKb(proc.Pid()));
    std::this_thread::sleep_for(50ms);
  }
  stop = true;
  for (auto& t : senders) t.join();
  RecordProperty("rss_growth_kib", std::to_string(peak - before));
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed blocks in quarantine (256 MB by default): the growth
  // would be its, not the display's. The attack itself still runs and is checked below.
  (void)before;
#else
  EXPECT_LT(peak - before, 200 * 1024) << "KiB before " << before << ", peak " << peak;
#endif
  EXPECT_TRUE(proc.WaitForLog("TCP payload dropped from 127.0.0.1", 1s)) << proc.LogText();

  asio::io_context ioc;
  asio::ip::tcp::socket s(ioc);
  s.connect({asio::ip::address_v4::loopback(), port});
  asio::write(s, asio::buffer(std::string("AFTER\r\nFLOOD")));
  EXPECT_TRUE(proc.WaitForLog("Display: AFTER\r\nFLOOD", 5s));
}

// Discovery requests at full speed for two seconds, from one address and from fifty.
// Figures: one source gets at most 3 + 2 a second answers; fifty get at most 20 + 10 a second
// together (a reply is about 2.4 times its request: a few hundred bytes a second at most).
TEST(AttackLimitsE2E, DiscoveryAnswersAreBoundPerSourceAndOverall) {
  if (!HaveDisplay()) GTEST_SKIP() << "build/TavroDisplay missing";
  display_e2e::TDisplayProcess proc;
  const uint16_t disc = display_e2e::FreeUdpPort();
  ASSERT_TRUE(
      proc.StartAndWaitReady({"-mode=udp", "-port=" + std::to_string(display_e2e::FreeUdpPort()),
                              "-discport=" + std::to_string(disc)}))
      << proc.LogText();
  const std::string request = R"({"net_disc":"tavrodisplay","mode":"req"})";
  const udp::endpoint to(asio::ip::address_v4::loopback(), disc);
  struct TCase {
    const char* name;
    int sources;
    int maxAnswers;  // over the 2 s, with one second of slack for the clocks
  };
  for (const TCase c :
       {TCase{"one source", 1, 3 + 2 * 3}, TCase{"fifty sources", 50, 20 + 10 * 3}}) {
    std::this_thread::sleep_for(2100ms);  // the buckets fill up again between the cases
    asio::io_context ioc;
    std::vector<udp::socket> socks;
    for (int i = 0; i < c.sources; ++i) {
      socks.emplace_back(
          ioc, udp::endpoint(asio::ip::make_address_v4("127.0.3." + std::to_string(10 + i)), 0));
      socks.back().non_blocking(true);
    }
    int answers = 0, sent = 0;
    std::string buf(2048, '\0');
    const auto t0 = Clock::now();
    auto drain = [&] {
      for (auto& s : socks) {
        boost::system::error_code ec;
        udp::endpoint from;
        while (s.receive_from(asio::buffer(buf), from, 0, ec), !ec) ++answers;
      }
    };
    while (Clock::now() - t0 < 2s && sent < 100000) {
      boost::system::error_code ec;
      socks[sent % c.sources].send_to(asio::buffer(request), to, 0, ec);
      ++sent;
      if (sent % 50 == 0) {
        drain();
        std::this_thread::sleep_for(1ms);
      }
    }
    std::this_thread::sleep_for(500ms);
    drain();
    EXPECT_LE(answers, c.maxAnswers) << c.name << ": " << sent << " requests";
    EXPECT_GE(answers, 1) << c.name;
  }
}

}  // namespace
