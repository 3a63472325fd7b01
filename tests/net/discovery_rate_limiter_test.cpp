// Discovery answers per source and overall, on a clock the tests move by hand.
#include "net/udp/discovery_rate_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using TClock = TDiscoveryRateLimiter::TClock;

TEST(DiscoveryRateLimiter, OneSourceGetsAFewAnswersASecond) {
  TDiscoveryRateLimiter lim;
  const auto t0 = TClock::now();
  int answered = 0;
  for (int i = 0; i < 1000; ++i) answered += lim.Admit("10.0.0.1", false, t0 + i * 10ms);
  // 10 s at 100 requests a second: the burst of 3, then 2 a second.
  EXPECT_GE(answered, 20);
  EXPECT_LE(answered, 23);
  // A register asking every 20 s is never held back.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(lim.Admit("10.0.0.2", false, t0 + i * 20s)) << i;
}

TEST(DiscoveryRateLimiter, ManySourcesTogetherAreBoundButKnownRegistersStillAnswered) {
  struct TCase {
    const char* name;
    bool known;
    int wantMin, wantMax;
  };
  // An unknown register competes with the flood; a known one is answered every time.
  const TCase cases[] = {{"unknown register", false, 0, 3}, {"known register", true, 10, 10}};
  for (const auto& c : cases) {
    TDiscoveryRateLimiter lim;
    const auto t0 = TClock::now();
    int flood = 0, reg = 0;
    for (int i = 0; i < 10000; ++i) {  // 10 s, 1,000 forged sources sending 1,000 a second
      const auto now = t0 + i * 1ms;
      flood += lim.Admit("10.1." + std::to_string(i % 1000), false, now);
      if (i % 1000 == 500) reg += lim.Admit("10.9.9.9", c.known, now);
    }
    EXPECT_LE(flood, 20 + 10 * 10 + 1) << c.name;  // burst + 10 a second
    EXPECT_GE(flood, 100) << c.name;
    EXPECT_GE(reg, c.wantMin) << c.name;
    EXPECT_LE(reg, c.wantMax) << c.name;
    EXPECT_LE(lim.TrackedSources(), 1024u);
  }
}

}  // namespace
