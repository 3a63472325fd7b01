// Failed-authentication throttling per address, on a clock the tests move by hand.
#include <gtest/gtest.h>

#include "net/http_auth_throttle.h"

namespace {

using namespace std::chrono_literals;
using TClock = THttpAuthThrottle::TClock;

TEST(HttpAuthThrottle, BlocksAfterFiveFailuresInAMinuteForAGrowingTime) {
  THttpAuthThrottle th;
  const auto t0 = TClock::now();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(th.Failed("10.0.0.1", t0 + i * 1s), 0s);
  EXPECT_EQ(th.Blocked("10.0.0.1", t0 + 4s), 0s);
  EXPECT_EQ(th.Failed("10.0.0.1", t0 + 4s), 2s);
  EXPECT_EQ(th.Blocked("10.0.0.1", t0 + 5s), 1s);
  EXPECT_EQ(th.Blocked("10.0.0.2", t0 + 5s), 0s);  // other addresses are not touched
  EXPECT_EQ(th.Blocked("10.0.0.1", t0 + 6s), 0s);

  // Each further block doubles, up to the cap.
  auto t = t0 + 6s;
  std::vector<TClock::duration> blocks;
  for (int round = 0; round < 12; ++round) {
    TClock::duration b{};
    for (int i = 0; i < 5; ++i) b = th.Failed("10.0.0.1", t);
    blocks.push_back(b);
    t += b;
  }
  EXPECT_EQ(blocks[0], 4s);
  EXPECT_EQ(blocks[1], 8s);
  EXPECT_EQ(blocks[7], 512s);
  EXPECT_EQ(blocks[8], 600s);
  EXPECT_EQ(blocks[11], 600s);
}

TEST(HttpAuthThrottle, FailuresOutsideTheWindowDoNotAddUp) {
  THttpAuthThrottle th;
  const auto t0 = TClock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(th.Failed("10.0.0.1", t0 + i * 15s), 0s) << i;
}

TEST(HttpAuthThrottle, SuccessOrAQuietPeriodStartsOver) {
  THttpAuthThrottle th;
  auto t = TClock::now();
  for (int i = 0; i < 5; ++i) th.Failed("10.0.0.1", t);
  t += 2s;
  for (int i = 0; i < 5; ++i) th.Failed("10.0.0.1", t);
  EXPECT_EQ(th.Blocked("10.0.0.1", t), 4s);
  th.Succeeded("10.0.0.1");  // the code was typed right after all (after the block)
  EXPECT_EQ(th.Blocked("10.0.0.1", t), 0s);
  TClock::duration b{};
  for (int i = 0; i < 5; ++i) b = th.Failed("10.0.0.1", t);
  EXPECT_EQ(b, 2s);

  t += 31min;
  for (int i = 0; i < 5; ++i) b = th.Failed("10.0.0.1", t);
  EXPECT_EQ(b, 2s);
}

TEST(HttpAuthThrottle, AddressCountIsBounded) {
  THttpAuthThrottle::TPolicy p;
  p.MaxAddresses = 8;
  THttpAuthThrottle th(p);
  const auto t0 = TClock::now();
  for (int i = 0; i < 100; ++i) th.Failed("fd00::" + std::to_string(i), t0 + i * 1ms);
  EXPECT_LE(th.TrackedAddresses(), 8u);
}

}  // namespace
