#pragma once
// The one rule for connection slots of the TCP and HTTPS servers: who is let in when the
// slots run short, and whose slot is given up for it. Pure: the servers describe their open
// connections and act on the decision.
#include <cstdint>
#include <span>
#include <string_view>

struct TSlotView {
  std::string_view Peer;  // address as the server compares it
  // Steady ms since which the connection has done nothing useful: the last bytes read, or
  // the start of a write the peer does not take (a peer that does not read is idle).
  int64_t IdleSinceMs = 0;
  bool Busy = false;   // in the middle of a request or hand-over: never given up
  bool Known = false;  // a proven register: only another proven register may take its slot
};

struct TSlotLimits {
  int32_t Cap = 0;      // open connections in all; 0 = no limit
  int32_t PerPeer = 0;  // connections one address may hold; 0 = no limit
};

struct TSlotDecision {
  enum TKind { sdAdmit, sdAdmitEvicting, sdRefuse };
  TKind Kind = sdAdmit;
  int32_t Victim = -1;     // index into the open connections for sdAdmitEvicting
  bool PeerShare = false;  // the address's own share decided (its own connection gives way)
};

// A newcomer from `peer` asks for a slot among `open`. Below both limits it is admitted.
// An address at its share gives up its own longest-idle connection; at the cap the longest-
// idle connection of any address does. Busy connections are never chosen, and a Known one
// only for a Known newcomer; with no candidate the newcomer is refused.
TSlotDecision DecideSlot(std::span<const TSlotView> open, std::string_view peer, bool known,
                         TSlotLimits limits);

// The per-address share that goes with a cap: half of it (at least one), so that one
// address can never lock the others out; 0 for no cap.
int32_t DefaultPeerShare(int32_t cap);
