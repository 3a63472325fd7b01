#include "net/connection_slots.h"

namespace {

// Longest-idle candidate among `open` (of `peer` only when given); -1 when none may go.
int32_t LongestIdle(std::span<const TSlotView> open, const std::string_view* peer, bool known) {
  int32_t best = -1;
  for (size_t i = 0; i < open.size(); ++i) {
    const TSlotView& c = open[i];
    if (c.Busy || (c.Known && !known)) continue;
    if (peer && c.Peer != *peer) continue;
    // Unknown peers go before known ones, then the longest idle.
    if (best >= 0) {
      const TSlotView& b = open[static_cast<size_t>(best)];
      if (b.Known != c.Known) {
        if (c.Known) continue;
      } else if (c.IdleSinceMs >= b.IdleSinceMs) {
        continue;
      }
    }
    best = static_cast<int32_t>(i);
  }
  return best;
}

}  // namespace

TSlotDecision DecideSlot(std::span<const TSlotView> open, std::string_view peer, bool known,
                         TSlotLimits limits) {
  int32_t samePeer = 0;
  for (const auto& c : open)
    if (c.Peer == peer) ++samePeer;
  TSlotDecision d;
  if (limits.PerPeer > 0 && samePeer >= limits.PerPeer) {
    d.PeerShare = true;
    d.Victim = LongestIdle(open, &peer, true);  // an address may always replace its own
  } else if (limits.Cap > 0 && static_cast<int64_t>(open.size()) >= limits.Cap) {
    d.Victim = LongestIdle(open, nullptr, known);
  } else {
    return d;
  }
  d.Kind = d.Victim >= 0 ? TSlotDecision::sdAdmitEvicting : TSlotDecision::sdRefuse;
  return d;
}

int32_t DefaultPeerShare(int32_t cap) {
  if (cap <= 0) return 0;
  return cap / 2 > 0 ? cap / 2 : 1;
}
