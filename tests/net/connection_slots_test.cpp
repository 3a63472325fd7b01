/*
 * Table-driven checks of DecideSlot. Given the open slots, the newcomer's address, whether it is a
 * known register, and the cap and per-peer share limits, it says whether to admit, admit by
 * evicting one slot, or refuse. Each TSlotCase row runs through one parameterized test, and
 * DefaultPeerShare is checked on its own.
 */
#include "net/connection_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSlotCase {
  const char* Name;
  std::vector<TSlotView> Open;
  const char* Peer;
  bool Known;
  TSlotLimits Limits;
  TSlotDecision::TKind Kind;
  // Index into Open of the slot expected to be given up, compared only when Kind is
  // sdAdmitEvicting.
  int32_t Victim;
};

class DecideSlotTable : public ::testing::TestWithParam<TSlotCase> {};

TEST_P(DecideSlotTable, ChoosesTheSlotToGiveUp) {
  const TSlotCase& c = GetParam();
  const TSlotDecision d = DecideSlot(c.Open, c.Peer, c.Known, c.Limits);
  EXPECT_EQ(d.Kind, c.Kind);
  // Rows that do not evict must still report -1, whatever their own Victim field holds.
  EXPECT_EQ(d.Victim, c.Kind == TSlotDecision::sdAdmitEvicting ? c.Victim : -1);
}

// Idle-since values: lower is idle longer.
const TSlotView A1{"10.0.0.1", 100}, A2{"10.0.0.1", 50}, B1{"10.0.0.2", 70}, C1{"10.0.0.3", 10},
    BusyOld{"10.0.0.3", 1, true}, KnownOld{"10.0.0.4", 1, false, true},
    KnownNewer{"10.0.0.5", 5, false, true};

// Traced: in AtCapLongestIdleGoes three slots fill the cap of 3 and C1 has the lowest idle-since
// (10), so index 2 goes. In PeerAtShareReplacesItsOwn the peer already holds A1 and A2, its share
// of 2, so its own longer-idle A2 at index 1 goes even though C1 idles longer. In
// BusyIsNeverChosen BusyOld (1) is skipped and B1 (70) beats A1 (100).
INSTANTIATE_TEST_SUITE_P(
    Cases, DecideSlotTable,
    ::testing::Values(
        TSlotCase{"NoLimits", {A1, A2, B1}, "10.0.0.1", false, {0, 0}, TSlotDecision::sdAdmit, -1},
        TSlotCase{"BelowCap", {A1, B1}, "10.0.0.9", false, {3, 0}, TSlotDecision::sdAdmit, -1},
        TSlotCase{"AtCapLongestIdleGoes",
                  {A1, B1, C1},
                  "10.0.0.9",
                  false,
                  {3, 0},
                  TSlotDecision::sdAdmitEvicting,
                  2},
        TSlotCase{"PeerAtShareReplacesItsOwn",
                  {A1, A2, C1},
                  "10.0.0.1",
                  false,
                  {10, 2},
                  TSlotDecision::sdAdmitEvicting,
                  1},
        TSlotCase{"BusyIsNeverChosen",
                  {A1, BusyOld, B1},
                  "10.0.0.9",
                  false,
                  {3, 0},
                  TSlotDecision::sdAdmitEvicting,
                  2},
        TSlotCase{"AllBusyRefused",
                  {BusyOld, BusyOld},
                  "10.0.0.9",
                  false,
                  {2, 0},
                  TSlotDecision::sdRefuse,
                  -1},
        TSlotCase{"PeerAtShareAllBusyRefused",
                  {BusyOld, A1},
                  "10.0.0.3",
                  false,
                  {10, 1},
                  TSlotDecision::sdRefuse,
                  -1},
        // A known register keeps its slot against a newcomer, even when idle longest.
        TSlotCase{"NewcomerCannotPushAKnownRegisterOut",
                  {KnownOld, A1, B1},
                  "10.0.0.9",
                  false,
                  {3, 0},
                  TSlotDecision::sdAdmitEvicting,
                  2},
        TSlotCase{"OnlyKnownOpenNewcomerRefused",
                  {KnownOld, KnownNewer},
                  "10.0.0.9",
                  false,
                  {2, 0},
                  TSlotDecision::sdRefuse,
                  -1},
        // A known newcomer takes an unknown slot first, a known one only when none is left.
        TSlotCase{"KnownNewcomerTakesUnknownFirst",
                  {KnownOld, A1},
                  "10.0.0.9",
                  true,
                  {2, 0},
                  TSlotDecision::sdAdmitEvicting,
                  1},
        TSlotCase{"KnownNewcomerTakesLongestIdleKnown",
                  {KnownNewer, KnownOld},
                  "10.0.0.9",
                  true,
                  {2, 0},
                  TSlotDecision::sdAdmitEvicting,
                  1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The share is the cap halved, rounded down and raised to 1 unless the cap is 0: 11 gives 5, 1
// gives 1.
TEST(DefaultPeerShare, HalfOfTheCapAtLeastOne) {
  EXPECT_EQ(DefaultPeerShare(0), 0);
  EXPECT_EQ(DefaultPeerShare(1), 1);
  EXPECT_EQ(DefaultPeerShare(10), 5);
  EXPECT_EQ(DefaultPeerShare(11), 5);
}

}  // namespace
