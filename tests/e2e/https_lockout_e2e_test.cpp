// The real display in HTTPS mode under attack from the shop's network: silent connections
// from ten addresses must not lock the cash register out, and guessing the access code is
// throttled and logged while a register on another address keeps working.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "display_process.h"
#include "https_display_setup.h"
#include "infra/secure/secured_text.h"
#include "net/http_test_support.h"
#include "net/tls/security_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using httptest::TTlsClient;

const std::string kBuildDir = TAVRO_BUILD_DIR;
const std::string kCode = "123-456";

class HttpsLockoutE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuildDir + "/TavroDisplay") || !fs::exists(kBuildDir + "/tavro-send"))
      GTEST_SKIP() << "build/TavroDisplay or tavro-send missing";
    fPort = display_e2e::FreeTcpPort();
    display_e2e::WriteHttpsDisplaySettings(fProc, fPort, kCode);
    fProc.Start({"-discport=" + std::to_string(display_e2e::FreeUdpPort())});
    ASSERT_TRUE(WaitReady()) << fProc.LogText();
  }

  // Ready once GET / with the right token answers 200 (it never reaches the decoder).
  bool WaitReady() {
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline && fProc.Running()) {
      TTlsClient probe;
      if (!probe.Connect(fPort, 2s) &&
          probe.Request(httptest::http::verb::get, "/", MakeBearerToken(kCode)) == 200)
        return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  // build/tavro-send doc over HTTPS from 127.0.0.1; its exit code and output.
  int SendDoc(const std::string& line, std::string& out) {
    int rc = -1;
    out = display_e2e::RunCommand(
        "timeout 30 " + kBuildDir + "/tavro-send doc --https --insecure 127.0.0.1:" +
            std::to_string(fPort) + " --code " + kCode + " --line '" + line + "' --line E2E 2>&1",
        &rc);
    return rc;
  }

  display_e2e::TDisplayProcess fProc;
  uint16_t fPort = 0;
};

TEST_F(HttpsLockoutE2E, SilentSocketsFromTenAddressesDoNotLockTheRegisterOut) {
  boost::asio::io_context ioc;
  for (int round = 0; round < 2; ++round) {
    // Ten silent connections, reopened for each round, one from each of 127.0.0.2-11.
    std::vector<boost::asio::ip::tcp::socket> silent;
    for (int i = 0; i < 10; ++i)
      silent.push_back(httptest::SilentSocket(ioc, fPort, "127.0.0." + std::to_string(2 + i)));
    std::this_thread::sleep_for(300ms);  // all accepted and holding their slots

    const std::string line = "Lockout " + std::to_string(round);
    const auto t0 = Clock::now();
    std::string out;
    const int rc = SendDoc(line, out);
    const auto took = Clock::now() - t0;
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "HTTP 200 OK\n");
    EXPECT_LT(took, 6s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_TRUE(fProc.WaitForLog("Display: " + line + "\r\nE2E", 10s)) << fProc.LogText();
  }
  EXPECT_TRUE(fProc.WaitForLog("idle connection closed for a new one", 5s)) << fProc.LogText();
}

TEST_F(HttpsLockoutE2E, GuessingIsThrottledAndLoggedWhileAnotherRegisterWorks) {
  namespace http = httptest::http;
  const std::string wrong = MakeBearerToken("999-111");
  std::vector<int> answers;
  http::response<http::string_body> last;
  for (int i = 0; i < 20; ++i) {  // a refused request closes its connection: one each
    TTlsClient guesser;
    ASSERT_FALSE(guesser.Connect(fPort, 5s, "127.0.0.1"));
    answers.push_back(guesser.Request(http::verb::post, "/tavrodisplay/v2/", wrong, "x", &last));
  }
  EXPECT_FALSE(last[http::field::retry_after].empty());

  // The register on 127.0.0.2, with the right code, at once (curl, a real client).
  const std::string curl =
      "printf 'REG2\\r\\nOK' | curl -sk --max-time 10 --interface 127.0.0.2 -o /dev/null -w "
      "'%{http_code}' -H 'Authorization: Bearer " +
      MakeBearerToken(kCode) +
      "' -H 'Content-Type: application/xml; charset=utf-8' --data-binary @- "
      "https://127.0.0.1:" +
      std::to_string(fPort) + "/tavrodisplay/v2/";
  EXPECT_EQ(display_e2e::RunCommand(curl), "200");
  EXPECT_TRUE(fProc.WaitForLog("Display: REG2\r\nOK", 10s)) << fProc.LogText();

  // The log names the address and the reason, once each, and never the token.
  ASSERT_TRUE(fProc.WaitForLog("HTTPS refused 127.0.0.1: wrong access code", 5s));
  const std::string log = fProc.LogText();
  EXPECT_EQ(fProc.CountInLog("HTTPS refused 127.0.0.1: wrong access code"), 1u) << log;
  EXPECT_EQ(fProc.CountInLog("HTTPS refused 127.0.0.1: too many wrong access codes, answered 429"),
            1u)
      << log;
  EXPECT_EQ(log.find(wrong), std::string::npos);
  EXPECT_EQ(log.find("127.0.0.2: "), std::string::npos) << log;
}

}  // namespace
