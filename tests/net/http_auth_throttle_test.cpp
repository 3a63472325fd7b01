// Failed-authentication throttling per address, on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "net/http/http_auth_throttle.h"

namespace {

using namespace std::chrono_literals;
using TClock = THttpAuthThrottle::TClock;

// Four failures within a minute pass; the fifth, at 4 s, blocks for 2 s, so at 5 s 1 s is left and
// at 6 s the block is over.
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
  // Each round puts five failures in at one instant to trigger a block, then moves the clock past
  // it. The blocks run 4 s, 8 s and onward, doubling each round, so the ninth round would be 1,024
  // s and is held to 600 s.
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
  // At 15 s apart any five consecutive failures span a full 60 s, so the window must leave out a
  // failure exactly a minute old for none of them to block.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(th.Failed("10.0.0.1", t0 + i * 15s), 0s) << i;
}

TEST(HttpAuthThrottle, SuccessOrAQuietPeriodStartsOver) {
  THttpAuthThrottle th;
  auto t = TClock::now();
  for (int i = 0; i < 5; ++i) th.Failed("10.0.0.1", t);
  t += 2s;
  // This second batch, two seconds later when the first block has ended, earns the doubled 4 s
  // block.
  for (int i = 0; i < 5; ++i) th.Failed("10.0.0.1", t);
  EXPECT_EQ(th.Blocked("10.0.0.1", t), 4s);
  th.Succeeded("10.0.0.1");  // the code was typed right after all (after the block)
  EXPECT_EQ(th.Blocked("10.0.0.1", t), 0s);
  TClock::duration b{};
  for (int i = 0; i < 5; ++i) b = th.Failed("10.0.0.1", t);
  EXPECT_EQ(b, 2s);

  // A 31-minute gap without failures also brings the next block back to 2 s.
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

// A busy server refuses an unknown peer with its wait, and a wait already over still becomes 1 ms,
// so a refusal never says to retry at once. A known register passes a busy server but not its own
// block. A server-wide limit of zero turns that limit off.
TEST(HttpAuthThrottle, DecisionTable) {
  using namespace std::chrono_literals;
  struct TCase {
    const char* name;
    TAuthThrottleFacts facts;
    TAuthThrottleDecision want;
  };
  const TCase cases[] = {
      {"fresh peer, quiet server", {false, 0s, 0, 2, 0s}, {true, 0s, false, true}},
      {"fresh peer, one slot left", {false, 0s, 1, 2, 0s}, {true, 0s, false, true}},
      {"fresh peer, server busy", {false, 0s, 2, 2, 300ms}, {false, 300ms, true, false}},
      {"busy, wait already over", {false, 0s, 3, 2, 0s}, {false, 1ms, true, false}},
      {"known register, server busy", {true, 0s, 50, 2, 900ms}, {true, 0s, false, false}},
      {"peer blocked", {false, 4s, 0, 2, 0s}, {false, 4s, false, false}},
      {"known register blocked", {true, 4s, 0, 2, 0s}, {false, 4s, false, false}},
      {"no server-wide limit", {false, 0s, 99, 0, 0s}, {true, 0s, false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecideAuthThrottle(c.facts), c.want) << c.name;
}

TEST(HttpAuthThrottle, PeerKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:aaaa::1", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:0db8:0001:0002::/64"},
      {"2001:db8:1:3::1", "2001:0db8:0001:0003::/64"},
      {"not an address", "not an address"},
  };
  // An IPv4-mapped address collapses to the IPv4 text, an IPv6 address to its /64 written with
  // zero-padded groups, and text that does not parse is kept as it is.
  for (const auto& [in, want] : cases) EXPECT_EQ(AuthThrottlePeerKey(in), want) << in;
}

TEST(HttpAuthThrottle, IPv6PeersShareTheirSlash64) {
  THttpAuthThrottle th;
  auto t0 = THttpAuthThrottle::TClock::now();
  // A new address from the same /64 for every guess is still one peer.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(th.Failed("fd00:1:2:3::" + std::to_string(i + 1), t0 + i * 2s), 0s);
  // The four addresses above share one /64 and count as four failures of one peer, so this fifth
  // blocks. Another address of the same /64 is then blocked, while the neighbouring /64 is not.
  EXPECT_EQ(th.Failed("fd00:1:2:3::99", t0 + 8s), 2s);
  EXPECT_GT(th.Blocked("fd00:1:2:3:ffff::5", t0 + 9s), 0s);
  EXPECT_EQ(th.Blocked("fd00:1:2:4::1", t0 + 9s), 0s);
}

// Many addresses together: the fixture counts codes checked per second under the server-wide
// limit while a known register keeps going.
TEST(HttpAuthThrottle, ManyAddressesGuessNoFasterThanTheOverallRate) {
  THttpAuthThrottle th;
  auto t0 = THttpAuthThrottle::TClock::now();
  int evaluated = 0, registerOk = 0, maxInOneSecond = 0;
  std::deque<THttpAuthThrottle::TClock::time_point> recent;
  for (int i = 0; i < 10000; ++i) {  // 10 s at 1,000 guesses a second, a new address each
    const auto now = t0 + i * 1ms;
    // Every index gives a different address, so no single address reaches the per-address limit
    // and only the server-wide limit can hold them back.
    const std::string addr = "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1";
    auto adm = th.Admit(addr, false, now);
    if (adm.Decision.Evaluate) {
      ++evaluated;
      th.Failed(addr, adm, now);
      recent.push_back(now);
      while (now - recent.front() >= 1s) recent.pop_front();
      maxInOneSecond = std::max(maxInOneSecond, static_cast<int>(recent.size()));
    } else {
      EXPECT_GT(adm.Decision.RetryAfter, 0s);
      EXPECT_TRUE(adm.Decision.Overall);
    }
    if (i % 100 == 0) {
      auto reg = th.Admit("10.99.0.1", true, now);
      ASSERT_TRUE(reg.Decision.Evaluate) << i;
      th.Succeeded("10.99.0.1", reg);
      ++registerOk;
    }
  }
  EXPECT_LE(maxInOneSecond, 2);
  EXPECT_LE(evaluated, 21);
  EXPECT_GE(evaluated, 18);  // the limit still lets the odd honest mistake through
  EXPECT_EQ(registerOk, 100);
}

TEST(HttpAuthThrottle, RightCodeGivesItsSlotBackAndReportsEarlierFailures) {
  THttpAuthThrottle th;
  auto t0 = THttpAuthThrottle::TClock::now();
  auto a = th.Admit("10.0.0.1", false, t0);
  th.Failed("10.0.0.1", a, t0);
  auto b = th.Admit("10.0.0.1", false, t0 + 1ms);
  ASSERT_TRUE(b.Decision.Evaluate);
  // Succeeded returns how many failures came before it, here the one recorded with a.
  EXPECT_EQ(th.Succeeded("10.0.0.1", b), 1);
  EXPECT_EQ(th.Succeeded("10.0.0.1"), 0);  // started over
  // Only the failure holds a slot: a new peer may still be checked.
  EXPECT_TRUE(th.Admit("10.0.0.2", false, t0 + 2ms).Decision.Evaluate);
  EXPECT_FALSE(th.Admit("10.0.0.3", false, t0 + 3ms).Decision.Evaluate);
  EXPECT_TRUE(th.Admit("10.0.0.3", false, t0 + 1001ms).Decision.Evaluate);
}

TEST(HttpAuthThrottle, AKnownRegistersMistakesDoNotHoldOthersBack) {
  THttpAuthThrottle th;
  auto t0 = THttpAuthThrottle::TClock::now();
  for (int i = 0; i < 4; ++i) {
    auto a = th.Admit("10.0.0.1", true, t0 + i * 1ms);
    ASSERT_TRUE(a.Decision.Evaluate);
    th.Failed("10.0.0.1", a, t0 + i * 1ms);
  }
  // Four failed checks by a known register still leave room for an unknown peer straight after.
  EXPECT_TRUE(th.Admit("10.0.0.2", false, t0 + 5ms).Decision.Evaluate);
}

TEST(HttpAuthThrottle, AFullTableKeepsBlockedPeers) {
  THttpAuthThrottle::TPolicy p;
  p.MaxAddresses = 4;
  // With the server-wide limit off, only per-address tracking and the table bound are in play.
  p.OverallMaxFailures = 0;
  THttpAuthThrottle th(p);
  auto t0 = THttpAuthThrottle::TClock::now();
  for (int i = 0; i < 5; ++i) th.Failed("10.0.0.1", t0);  // blocked, and the oldest entry
  ASSERT_GT(th.Blocked("10.0.0.1", t0), 0s);
  for (int i = 0; i < 50; ++i) th.Failed("10.1.0." + std::to_string(i), t0 + (i + 1) * 1ms);
  EXPECT_LE(th.TrackedAddresses(), 4u);
  // Fifty newer addresses pass through a four-entry table, yet the blocked oldest entry is still
  // there and still blocked.
  EXPECT_GT(th.Blocked("10.0.0.1", t0 + 1s), 0s);
}

}  // namespace
