/*
 * Keeps the listeners of the running activation and those being stopped, both under one lock.
 * StopListeners moves the running ones into the stopping list and asks each to stop; WaitStopped
 * later waits for that list and drops those that ended. A listener stays in the stopping list
 * until a wait sees it ended, so a stop started on the loop can still be waited for by a later
 * caller outside it.
 */
#include "net/udp/udp_endpoint.h"

#include <boost/asio/strand.hpp>

#include "net/network_loop.h"

TUdpEndpointRQ::TUdpEndpointRQ(TNetworkLoop& loop) : fLoop(loop) {}

TUdpEndpointRQ::~TUdpEndpointRQ() {
  StopAndWait();
}

TUdpListener::TStrand TUdpEndpointRQ::NewStrand() {
  return boost::asio::make_strand(fLoop.Context().get_executor());
}

bool TUdpEndpointRQ::InLoop() const {
  return fLoop.InLoopThread();
}

void TUdpEndpointRQ::SetListeners(std::vector<std::shared_ptr<TUdpListener>> listeners) {
  std::lock_guard lock(fListenersLock);
  fListeners = std::move(listeners);
}

void TUdpEndpointRQ::StopListeners() {
  std::vector<std::shared_ptr<TUdpListener>> listeners;
  {
    std::lock_guard lock(fListenersLock);
    listeners.swap(fListeners);
    for (auto& l : listeners) fStopping.push_back(l);
  }
  // Requested outside the lock; RequestStop never waits, it closes or posts the close to the
  // strand.
  for (auto& l : listeners) l->RequestStop();
}

bool TUdpEndpointRQ::QueryActive() {
  std::lock_guard lock(fListenersLock);
  return !fListeners.empty() && fListeners.front()->IsOpen();
}

uint16_t TUdpEndpointRQ::FirstListenerPort() {
  std::lock_guard lock(fListenersLock);
  return fListeners.empty() ? 0 : fListeners.front()->LocalEndpoint().port();
}

void TUdpEndpointRQ::WaitStopped() {
  std::vector<std::shared_ptr<TUdpListener>> stopping;
  {
    std::lock_guard lock(fListenersLock);
    stopping = fStopping;
  }
  // Waits on a copy without the lock, so handlers may still switch the server; listeners stopped
  // after the copy stay for a later wait.
  for (auto& l : stopping) l->WaitEnded();
  std::lock_guard lock(fListenersLock);
  std::erase_if(fStopping, [](const std::shared_ptr<TUdpListener>& l) { return l->Ended(); });
}

void TUdpEndpointRQ::StopAndWait() {
  StopListeners();
  // On a loop thread the wait could block the thread the coroutines must end on.
  if (!fLoop.InLoopThread()) WaitStopped();
}
