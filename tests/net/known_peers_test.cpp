// Registers remembered by the address that authenticated, for an hour, in a bounded table.
#include <gtest/gtest.h>

#include <string>

#include "net/http/known_peers.h"

namespace {

using namespace std::chrono_literals;

TEST(KnownPeers, RememberedForAnHourFromTheLastSuccess) {
  TKnownPeers peers;
  auto t0 = TKnownPeers::TClock::now();
  peers.Remember("10.0.0.5", t0);
  peers.Remember("10.0.0.5", t0 + 30min);
  const struct {
    const char* address;
    TKnownPeers::TClock::duration at;
    bool known;
  } cases[] = {
      {"10.0.0.5", 0s, true},  {"10.0.0.5", 89min, true}, {"10.0.0.5", 90min, false},
      {"10.0.0.6", 1s, false}, {"10.0.0.5 ", 1s, false},  // exact addresses only
  };
  for (const auto& c : cases)
    EXPECT_EQ(peers.IsKnown(c.address, t0 + c.at), c.known) << c.address << " " << c.at.count();
}

TEST(KnownPeers, TableIsBoundedAndDropsTheQuietestFirst) {
  TKnownPeers peers;
  auto t0 = TKnownPeers::TClock::now();
  peers.Remember("register", t0 + 1h);  // busy till the end
  for (size_t i = 0; i < TKnownPeers::kMaxPeers + 50; ++i)
    peers.Remember("10.1." + std::to_string(i), t0 + std::chrono::milliseconds(i));
  EXPECT_LE(peers.Count(), TKnownPeers::kMaxPeers);
  EXPECT_TRUE(peers.IsKnown("register", t0 + 1h));
  EXPECT_FALSE(peers.IsKnown("10.1.0", t0 + 1h));
}

}  // namespace
