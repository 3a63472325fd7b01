// The real display in HTTPS mode taking a 32-MiB body of pole text: the body is held about
// once, and only what the band can show is converted and laid out. Figures: resident memory
// grows by less than 100 MB while it is taken (the body itself is 33.5 MB and costs about that;
// copies and conversions of the whole body cost about 300 MB), the post is answered 200, and
// the band shows the first half cut to the shown line length, then the second half.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/pole/shown_text.h"
#include "display_process.h"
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
constexpr size_t kBodySize = 32u << 20;

using display_e2e::ProcStatusKib;

// Resident memory once start-up work has settled (the web engine pages its library in a few
// seconds after the start): four readings 250 ms apart within 1 MiB, or what it is after 20 s.
long SettledRssKib(pid_t pid) {
  long last = ProcStatusKib(pid, "VmRSS:");
  int steady = 0;
  for (int i = 0; i < 80 && steady < 4; ++i) {
    std::this_thread::sleep_for(250ms);
    const long now = ProcStatusKib(pid, "VmRSS:");
    steady = std::abs(now - last) < 1024 ? steady + 1 : 0;
    last = now;
  }
  return last;
}

// Printable text without line breaks, as the letters A-Z over and over from `offset`.
std::string Letters(size_t offset, size_t count) {
  std::string s(count, ' ');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>('A' + (offset + i) % 26);
  return s;
}

TEST(LargeBodyE2E, PoleTextBodyOf32MiBCostsAboutItsSize) {
  if (!fs::exists(kBuildDir + "/TavroDisplay")) GTEST_SKIP() << "build/TavroDisplay missing";
  display_e2e::TDisplayProcess proc;
  const uint16_t port = display_e2e::FreeTcpPort();
  display_e2e::WriteHttpsDisplaySettings(proc, port, kCode);
  proc.Start({"-discport=" + std::to_string(display_e2e::FreeUdpPort())});
  const std::string token = MakeBearerToken(kCode);
  const auto deadline = Clock::now() + 60s;
  bool ready = false;
  while (!ready && Clock::now() < deadline && proc.Running()) {
    TTlsClient c;
    ready = !c.Connect(port, 2s) &&
            c.Request(http::verb::post, "/tavrodisplay/v2/", token, "READY\r\nMEM") == 200;
    if (!ready) std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(ready) << proc.LogText();
  ASSERT_TRUE(proc.WaitForLog("Display: READY\r\nMEM", 5s)) << proc.LogText();

  const std::string body = Letters(0, kBodySize);
  const long before = SettledRssKib(proc.Pid());
  // The peak from now on: the kernel's high-water mark reset where it can be, sampled too.
  std::ofstream("/proc/" + std::to_string(proc.Pid()) + "/clear_refs") << "5";
  std::atomic<long> sampled{before};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    for (int i = 0; i < 3000 && !done; ++i) {  // 30 s at most
      sampled = std::max(sampled.load(), ProcStatusKib(proc.Pid(), "VmRSS:"));
      std::this_thread::sleep_for(10ms);
    }
  });
  TTlsClient c;
  int status = 0;
  if (!c.Connect(port, 5s))
    status = c.Request(http::verb::post, "/tavrodisplay/v2/", token, body, nullptr, 20s);
  // Line 1 cut at the shown length, then line 2 from the middle of the body (the log keeps
  // the first 1,024 characters of an entry: a few of line 2).
  const std::string shownStart =
      "Display: " + Letters(0, kMaxShownLineChars) + "\r\n" + Letters(kBodySize / 2, 12);
  const bool shown = proc.WaitForLog(shownStart, 10s);
  done = true;
  sampler.join();
  const long hwm = ProcStatusKib(proc.Pid(), "VmHWM:");
  const long peak = std::max(sampled.load(), hwm);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(shown) << proc.LogText().substr(0, 4000);
  RecordProperty("rss_before_kib", std::to_string(before));
  RecordProperty("peak_growth_kib", std::to_string(peak - before));
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed blocks in quarantine and pads every block: the growth
  // would be its own. The body is still taken and shown, checked above.
  (void)peak;
#else
  EXPECT_LT(peak - before, 100 * 1024)
      << "KiB before " << before << ", sampled peak " << sampled << ", high-water mark " << hwm;
#endif
  EXPECT_TRUE(proc.Running());
}

}  // namespace
