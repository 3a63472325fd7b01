// The refusal log limiter on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infra/log/refusal_log_limiter.h"

namespace {

using namespace std::chrono_literals;
using TClock = TRefusalLogLimiter::TClock;

class RefusalLogLimiterTest : public ::testing::Test {
 protected:
  TRefusalLogLimiter Make(size_t maxAddresses = TRefusalLogLimiter::kDefaultMaxAddresses) {
    return TRefusalLogLimiter(
        "HTTPS refused", [this](std::string_view l) { lines.emplace_back(l); }, 60s, maxAddresses);
  }
  std::vector<std::string> lines;
  TClock::time_point t0 = TClock::now();
};

TEST_F(RefusalLogLimiterTest, FirstPerAddressAndReasonThenOneSummaryPerInterval) {
  auto lim = Make();
  for (int i = 0; i < 1000; ++i) lim.Refused("10.0.0.1", "wrong code", t0 + i * 10ms);
  lim.Refused("10.0.0.1", "throttled", t0 + 10s);   // a new reason is written in full
  lim.Refused("10.0.0.2", "wrong code", t0 + 11s);  // so is a new address
  for (int i = 0; i < 5; ++i) lim.Refused("10.0.0.1", "throttled", t0 + 20s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "HTTPS refused 10.0.0.1: wrong code");
  EXPECT_EQ(lines[1], "HTTPS refused 10.0.0.1: throttled");
  EXPECT_EQ(lines[2], "HTTPS refused 10.0.0.2: wrong code");

  // The first refusal after the interval carries the summary of everything held back.
  lim.Refused("10.0.0.1", "wrong code", t0 + 61s);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3],
            "HTTPS refused 10.0.0.1: 1005 more refusals in 61 s (wrong code 1000, "
            "throttled 5)");
  // Within the next interval nothing more is written, however many arrive.
  for (int i = 0; i < 100; ++i) lim.Refused("10.0.0.1", "wrong code", t0 + 62s);
  EXPECT_EQ(lines.size(), 4u);
}

TEST_F(RefusalLogLimiterTest, FlushWritesDueSummariesAndForgetsQuietAddresses) {
  auto lim = Make();
  lim.Refused("10.0.0.1", "wrong code", t0);
  lim.Refused("10.0.0.1", "wrong code", t0 + 30s);
  lim.Refused("10.0.0.3", "wrong code", t0 + 1s);
  lim.Flush(t0 + 40s);  // not due yet
  EXPECT_EQ(lines.size(), 2u);
  lim.Flush(t0 + 61s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "HTTPS refused 10.0.0.1: 1 more refusals in 61 s (wrong code 1)");
  EXPECT_EQ(lim.TrackedAddresses(), 1u);  // 10.0.0.3 was quiet for a whole interval
  lim.Flush(t0 + 122s);
  EXPECT_EQ(lim.TrackedAddresses(), 0u);
  lim.Refused("10.0.0.1", "wrong code", t0 + 123s);  // forgotten: written in full again
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "HTTPS refused 10.0.0.1: wrong code");

  // At a stop every pending count is written.
  lim.Refused("10.0.0.1", "wrong code", t0 + 124s);
  lim.Flush(t0 + 125s, /*all=*/true);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "HTTPS refused 10.0.0.1: 1 more refusals in 2 s (wrong code 1)");
}

TEST_F(RefusalLogLimiterTest, ManyAddressesShareOneEntryBeyondTheBound) {
  auto lim = Make(4);
  for (int i = 0; i < 100; ++i) lim.Refused("10.0.1." + std::to_string(i), "wrong code", t0);
  EXPECT_EQ(lim.TrackedAddresses(), 5u);  // four addresses and the shared entry
  // Four addresses in full, then one line for the shared entry; the rest only counted.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "HTTPS refused other addresses: wrong code");
  lim.Flush(t0 + 60s);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "HTTPS refused other addresses: 95 more refusals in 60 s (wrong code 95)");
}

}  // namespace
