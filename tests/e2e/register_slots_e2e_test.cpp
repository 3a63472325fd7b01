// The real display in HTTPS mode while other addresses fight for its connection slots: a
// register that has proven its code posts 30 documents, one every 100 ms, while the attack runs,
// and every post must be answered 200 and shown; a post on a new connection within 1 s. Attacks:
// pipelined requests without credentials whose answers are never read (127.0.0.2-4), and a flood of
// full TLS handshakes from 200 addresses (127.0.1.x). Every loop is bounded in count and time; the
// figures checked are written next to each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display_process.h"
#include "document/tavro_display_xml.h"
#include "https_display_setup.h"
#include "infra/secure/secured_text.h"
#include "net/http_test_support.h"
#include "net/tls/security_file.h"

namespace {

namespace fs = std::filesystem;
namespace http = httptest::http;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using httptest::TTlsClient;

const std::string kBuildDir = TAVRO_BUILD_DIR;
const std::string kCode = "123-456";
constexpr int kPosts = 30;
constexpr auto kPostInterval = 100ms;
// A register's own time-out.
constexpr auto kPostTimeout = 10s;
// A post on a new connection during the attack is answered within this, accept, slot, TLS
// handshake and the display's taking of the document included.
constexpr auto kNewConnectionAnswer = 1s;
// The attack runs until the register is done, and never longer than this.
constexpr auto kAttackLimit = 20s;

class RegisterSlotsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuildDir + "/TavroDisplay")) GTEST_SKIP() << "build/TavroDisplay missing";
    fPort = display_e2e::FreeTcpPort();
    display_e2e::WriteHttpsDisplaySettings(fProc, fPort, kCode);
    fProc.Start({"-discport=" + std::to_string(display_e2e::FreeUdpPort())});
    // The register proves its code with a first document before any attack: it is a known
    // register from then on.
    const auto deadline = Clock::now() + 60s;
    bool ready = false;
    while (!ready && Clock::now() < deadline && fProc.Running()) {
      TTlsClient first;
      ready = !first.Connect(fPort, 2s, "127.0.0.1") &&
              first.Request(http::verb::post, "/tavrodisplay/v2/", MakeBearerToken(kCode),
                            Document("READY")) == 200;
      if (!ready) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(ready) << fProc.LogText();
    ASSERT_TRUE(fProc.WaitForLog("Display: READY\r\nSLOT", 5s)) << fProc.LogText();
    WaitForWebEngine();
  }

  // The idle media page starts the web engine at the first timer tick after start-up, which
  // holds the user-interface thread for seconds on a loaded machine (a one-off of start-up,
  // not of the attack): the attack begins once it is up and a document is shown again.
  void WaitForWebEngine() {
    const auto deadline = Clock::now() + 30s;
    while (!HasWebEngineChild() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    TTlsClient settle;
    ASSERT_FALSE(settle.Connect(fPort, 30s, "127.0.0.1"));
    ASSERT_EQ(settle.Request(http::verb::post, "/tavrodisplay/v2/", MakeBearerToken(kCode),
                             Document("SETTLED"), nullptr, 30s),
              200);
  }

  // A process of the web engine runs under the display.
  bool HasWebEngineChild() const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == fProc.Pid() && line.compare(open + 1, 11, "QtWebEngine") == 0) return true;
    }
    return false;
  }

  static std::string Document(const std::string& line) {
    TDisplayDocumentContent c;
    c.AccessCode = kCode;
    c.DisplayLines = {line, "SLOT"};
    return MakeDisplayDocument(c);
  }

  // The register on 127.0.0.1 posts kPosts documents, one every kPostInterval, on its
  // kept-alive connection and every fourth on a fresh one (as after a restart of the till).
  // Posts not answered 200 within kPostTimeout, and posts on a new connection not answered
  // within kNewConnectionAnswer, are reported; returns how many were posted before `end` (the
  // attack's limit) and records the slowest answers.
  int RegisterPosts(Clock::time_point end) {
    const std::string token = MakeBearerToken(kCode);
    TTlsClient kept;
    EXPECT_FALSE(kept.Connect(fPort, kPostTimeout, "127.0.0.1"));
    int posts = 0;
    std::chrono::milliseconds slowest{0}, slowestNew{0};
    for (; posts < kPosts && Clock::now() < end; ++posts) {
      const std::string line = "REG " + std::to_string(posts);
      const auto t0 = Clock::now();
      int status = 0;
      const bool fresh = posts % 4 == 3;
      if (fresh) {
        TTlsClient client;
        if (!client.Connect(fPort, kPostTimeout, "127.0.0.1"))
          status = client.Request(http::verb::post, "/tavrodisplay/v2/", token, Document(line),
                                  nullptr, kPostTimeout);
      } else {
        status = kept.Request(http::verb::post, "/tavrodisplay/v2/", token, Document(line), nullptr,
                              kPostTimeout);
      }
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
      slowest = std::max(slowest, took);
      EXPECT_EQ(status, 200) << line << " after " << took.count() << " ms";
      if (fresh) {
        slowestNew = std::max(slowestNew, took);
        EXPECT_LE(took, kNewConnectionAnswer) << line << " on a new connection";
      }
      std::this_thread::sleep_for(kPostInterval);
    }
    RecordProperty("slowest_post_ms", std::to_string(slowest.count()));
    RecordProperty("slowest_new_connection_post_ms", std::to_string(slowestNew.count()));
    return posts;
  }

  // Each post's text is in the display's log (it is shown as the band's two lines).
  void ExpectAllShown(int posts) {
    ASSERT_TRUE(fProc.WaitForLog("Display: REG " + std::to_string(posts - 1) + "\r\nSLOT", 5s));
    const std::string log = fProc.LogText();
    for (int i = 0; i < posts; ++i)
      EXPECT_NE(log.find("Display: REG " + std::to_string(i) + "\r\nSLOT"), std::string::npos)
          << "REG " << i << " not shown";
  }

  static void Attack(std::vector<std::thread>& attackers, int count,
                     const std::function<void(int)>& attacker) {
    for (int a = 0; a < count; ++a) attackers.emplace_back([attacker, a] { attacker(a); });
  }

  display_e2e::TDisplayProcess fProc;
  uint16_t fPort = 0;
};

// Three connections from each of 127.0.0.2-4 (more than the free slots) write thousands of
// pipelined requests without credentials and never read the 401s. Figures: all 30 of the
// register's posts answered 200 within 10 s each (those on a new connection within 1 s) and
// shown, within the attack's 20 s; all nine
// attack connections opened; the refusal is logged for one of the attacking addresses.
TEST_F(RegisterSlotsE2E, PipelinedUnreadRefusalsDoNotLockTheRegisterOut) {
  std::string batch;
  for (int i = 0; i < 2000; ++i)
    batch += "POST /tavrodisplay/v2/ HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
  std::atomic<int> attackConnections{0};
  std::atomic<bool> stop{false};
  const auto end = Clock::now() + kAttackLimit;
  std::vector<std::thread> attackers;
  Attack(attackers, 9, [&](int a) {
    const std::string from = "127.0.0." + std::to_string(2 + a % 3);
    for (int c = 0; c < 100 && !stop && Clock::now() < end; ++c) {
      TTlsClient attacker;
      if (attacker.Connect(fPort, 2s, from)) continue;
      ++attackConnections;
      // Writes until the display stops taking requests (stuck on answers nobody reads) or
      // closes the connection; then a new connection.
      for (int w = 0; w < 20 && !stop && Clock::now() < end; ++w)
        if (attacker.Write(batch, 1500ms)) break;
    }
  });
  std::this_thread::sleep_for(300ms);  // the attack holds the free slots
  const int posts = RegisterPosts(end);
  stop = true;
  for (auto& t : attackers) t.join();
  EXPECT_EQ(posts, kPosts) << "the register was not done within the attack's limit";
  EXPECT_GE(attackConnections.load(), 9);
  ExpectAllShown(posts);
  const std::string log = fProc.LogText();
  EXPECT_TRUE(log.find("HTTPS refused 127.0.0.2: no credentials") != std::string::npos ||
              log.find("HTTPS refused 127.0.0.3: no credentials") != std::string::npos ||
              log.find("HTTPS refused 127.0.0.4: no credentials") != std::string::npos)
      << log;
  EXPECT_TRUE(fProc.Running());
}

// Four flooders open TLS connections back to back from 200 addresses (127.0.1.1-200), each
// with a full handshake, and keep their last connection open, so the slots stay full of fresh
// handshakes. Figures: all 30 of the register's posts answered 200 within 10 s each (those on a
// new connection within 1 s) and shown, within the attack's 20 s; at least 100 handshakes completed
// by the flood meanwhile.
TEST_F(RegisterSlotsE2E, HandshakeFloodFrom200AddressesDoesNotLockTheRegisterOut) {
  std::atomic<int> handshakes{0};
  std::atomic<bool> stop{false};
  const auto end = Clock::now() + kAttackLimit;
  std::vector<std::thread> attackers;
  Attack(attackers, 4, [&](int a) {
    std::unique_ptr<TTlsClient> held;
    for (int c = 0; c < 5000 && !stop && Clock::now() < end; ++c) {
      auto next = std::make_unique<TTlsClient>();
      const int host = 1 + (a * 50 + c) % 200;
      if (!next->Connect(fPort, 2s, "127.0.1." + std::to_string(host))) ++handshakes;
      held = std::move(next);
    }
  });
  std::this_thread::sleep_for(300ms);
  const int posts = RegisterPosts(end);
  stop = true;
  for (auto& t : attackers) t.join();
  EXPECT_EQ(posts, kPosts) << "the register was not done within the attack's limit";
  EXPECT_GE(handshakes.load(), 100);
  ExpectAllShown(posts);
  EXPECT_TRUE(fProc.Running());
}

}  // namespace
