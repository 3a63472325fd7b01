#pragma once
// The switch of a server made of UDP listeners on the network loop (the UDP server and the
// discovery responder): Active, SetActiveEx and TrySetActive with the endpoint base's meaning,
// and the end of its listeners. A stop from outside the loop (the user-interface thread, a
// test) closes the sockets on the loop and waits until every receive coroutine has ended, so
// the caller may free what the handlers use; from a loop thread (a handler stopping its own
// server) it starts the stop and returns. The wait is never made under the switch lock, so a
// handler may switch or ask its server while another thread stops it.
#include <memory>
#include <mutex>
#include <vector>

#include "net/endpoint_base.h"
#include "net/udp_listener.h"

class TNetworkLoop;

class TUdpEndpointRQ : public TNetBasePortRQ {
 public:
  explicit TUdpEndpointRQ(TNetworkLoop& loop);
  // Derived servers call StopAndWait in their destructors, while their members exist.
  ~TUdpEndpointRQ() override;

  bool Active() { return QueryActive(); }
  // Raises what switching raises.
  void SetActive(bool value) { SetActiveEx(value, true); }
  // True when the server's state equals aValue afterwards.
  bool SetActiveEx(bool aValue, bool aException);
  // Never raises for a failed switch; the server logs the failure.
  bool TrySetActive(bool aValue) { return SetActiveEx(aValue, false); }

 protected:
  virtual void PrepareBindings(bool clear) = 0;
  virtual void ApplyActive(bool value, bool raiseErrors) = 0;

  TNetworkLoop& Loop() { return fLoop; }
  // A strand for the listeners of one activation.
  TUdpListener::TStrand NewStrand();
  // The listeners now running (all opened); replaces none: call after StopListeners.
  void SetListeners(std::vector<std::shared_ptr<TUdpListener>> listeners);
  // Starts closing every running listener; they end on the loop (see WaitStopped).
  void StopListeners();
  bool QueryActive();
  // Port of the first listener (0 when inactive).
  uint16_t FirstListenerPort();
  // Stops and, outside the loop, waits; for destructors.
  void StopAndWait();

 private:
  // Outside the loop: waits for the listeners stopped so far.
  void WaitStopped();

  TNetworkLoop& fLoop;
  std::mutex fSwitchLock;
  mutable std::mutex fListenersLock;
  std::vector<std::shared_ptr<TUdpListener>> fListeners;
  std::vector<std::shared_ptr<TUdpListener>> fStopping;
};
