#pragma once
// A server made of UDP listeners on the network loop (the UDP server and the discovery
// responder): the listeners of each activation and their end. The server base's switch waits
// for them (WaitStopped) outside its lock and never on the loop.
#include <memory>
#include <mutex>
#include <vector>

#include "net/endpoint_base.h"
#include "net/udp/udp_listener.h"

class TNetworkLoop;

class TUdpEndpointRQ : public TNetServerBaseRQ {
 public:
  explicit TUdpEndpointRQ(TNetworkLoop& loop);
  // Derived servers call StopAndWait in their destructors, while their members exist.
  ~TUdpEndpointRQ() override;

 protected:
  TNetworkLoop& Loop() { return fLoop; }
  // A strand for the listeners of one activation.
  TUdpListener::TStrand NewStrand();
  // The listeners now running (all opened); replaces none: call after StopListeners.
  void SetListeners(std::vector<std::shared_ptr<TUdpListener>> listeners);
  // Starts closing every running listener; they end on the loop (see WaitStopped).
  void StopListeners();
  bool QueryActive() override;
  // Outside the loop: waits for the listeners stopped so far.
  void WaitStopped() override;
  bool InLoop() const override;
  // Port of the first listener (0 when inactive).
  uint16_t FirstListenerPort();
  // Stops every listener (also one that closed itself) and, outside the loop, waits; for
  // destructors.
  void StopAndWait();

 private:
  TNetworkLoop& fLoop;
  mutable std::mutex fListenersLock;
  std::vector<std::shared_ptr<TUdpListener>> fListeners;
  std::vector<std::shared_ptr<TUdpListener>> fStopping;
};
