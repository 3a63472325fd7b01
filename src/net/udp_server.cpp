/*
 * Runs a UDP server as one TUdpListener per binding. The binding list and the listeners are
 * guarded by fStateLock. Activate opens every socket before starting any, then publishes them.
 * Each datagram goes through Deliver, which runs OnServerDataAvailable either on the listener
 * thread or, through fHandOver, on the user-interface thread. The event gets a
 * TUDPServerClientLinkRQ whose answers leave through the socket the datagram came in on.
 * Deactivate takes the listeners out under the lock, aborts the hand-over, asks every listener to
 * stop and then joins them.
 */
#include "net/udp_server.h"

#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include "net/net_address.h"
#include "net/udp_listener.h"

namespace asio = boost::asio;
using asio::ip::udp;

TUDPServerClientLinkRQ::TUDPServerClientLinkRQ(TUdpListener& binding, const TNetIPAddress& remote)
    : fUDPServerClientIndyLink(binding) {
  fConnectionInfo.fRemoteIP = remote;
  fConnectionInfo.fLocalIP = ToNetAddress(binding.LocalEndpoint());
  SetLogConInfo(fConnectionInfo.GetConInfoServerClient());
}

bool TUDPServerClientLinkRQ::SendAnswerBytes(const TBytes& aBytes) {
  boost::system::error_code ec;
  udp::endpoint to;
  try {
    // make_address throws on an IP string it cannot parse; the catch turns that into a logged
    // false.
    auto address = asio::ip::make_address(fConnectionInfo.fRemoteIP.IP);
    // An IPv4 sender that reached the IPv6 socket cannot happen (v6-only), so the address
    // family of the sender is that of the socket.
    to = udp::endpoint(address, fConnectionInfo.fRemoteIP.Port);
  } catch (const std::exception& e) {
    LogError("UCSN", e, kErrIO);
    return false;
  }
  // While this runs, the listener thread is inside its delivery, either directly or waiting in the
  // hand-over, so no receive is pending on the socket.
  fUDPServerClientIndyLink.SendTo(aBytes.data(), aBytes.size(), to, ec);
  if (ec) {
    LogError("UCSN", "system_error", ec.message(), kErrIO);
    return false;
  }
  return true;
}

bool TUDPServerClientLinkRQ::SendAnswerText(std::string_view aText) {
  return SendAnswerBytes(TBytes(aText.begin(), aText.end()));
}

TUDPServerRQ::TUDPServerRQ(TUiDispatcher* dispatcher) : fHandOver(dispatcher) {}

TUDPServerRQ::~TUDPServerRQ() {
  ShutDown();
}

void TUDPServerRQ::SetServerBufferSize(int abuffersize) {
  // Zero or a negative size falls back to 8192.
  fBufferSize = abuffersize > 0 ? abuffersize : 8192;
}

std::vector<TUdpBinding> TUDPServerRQ::Bindings() {
  std::lock_guard lock(fStateLock);
  // Returns a copy, so callers iterate without holding the lock.
  return fBindings;
}

void TUDPServerRQ::AddBinding(const TUdpBinding& binding) {
  std::lock_guard lock(fStateLock);
  fBindings.push_back(binding);
}

void TUDPServerRQ::ClearBindings() {
  std::lock_guard lock(fStateLock);
  fBindings.clear();
}

uint16_t TUDPServerRQ::GetServerFirstBindingPort() {
  std::lock_guard lock(fStateLock);
  // Only the first listener counts; after binding port 0 this is the port the system chose.
  return fListeners.empty() ? 0 : fListeners.front()->LocalEndpoint().port();
}

void TUDPServerRQ::PortChanged() {
  if (QueryActive()) throw ENetCannotChangePortWhenActive("Cannot change port when server active");
  ClearBindings();
}

void TUDPServerRQ::PrepareBindings(bool clear) {
  std::lock_guard lock(fStateLock);
  if (clear) fBindings.clear();
  const uint16_t port = fPort;
  // Bindings already in the list are kept unless clear is set. An invalid port leaves the list
  // empty, and Activate then binds IPv4 to fPort.
  if (!fBindings.empty() || !IsValidPort(port)) return;
  auto has = [&](TIPVersion v) {
    for (const auto& b : fBindings)
      if (b.Version == v && b.Port == port) return true;
    return false;
  };
  if (!has(ipvIPv4)) fBindings.push_back({"0.0.0.0", port, ipvIPv4});
  // The IPv6 wildcard is added only when the system offers IPv6.
  if (NetIPv6Available() && !has(ipvIPv6)) fBindings.push_back({"::", port, ipvIPv6});
}

bool TUDPServerRQ::QueryActive() {
  std::lock_guard lock(fStateLock);
  // Active means the first listener's socket is open.
  return !fListeners.empty() && fListeners.front()->IsOpen();
}

void TUDPServerRQ::ApplyActive(bool value, bool raiseErrors) {
  try {
    if (value)
      Activate();
    else
      Deactivate();
  } catch (const std::exception& e) {
    LogError("UCSA", e, kErrIO);
    // With raiseErrors false the error is only logged, and the status below still reports the real
    // state.
    if (raiseErrors) throw;
  }
  if (NetBaseRQLogOptions.Has(nbloLogSetActive)) {
    const bool active = QueryActive();
    if (value)
      Log(0, "Set UDP Active on Port: " + PortStr() + (active ? " OK" : " FAILED"));
    else
      Log(0, "UDP stopped on Port: " + PortStr() + (active ? " FAILED" : " OK"));
  }
}

void TUDPServerRQ::Activate() {
  // A copy taken under the lock, so opening sockets does not hold it.
  std::vector<TUdpBinding> bindings = Bindings();
  // Without a valid port the sockets take a port of the system's choice.
  if (bindings.empty()) bindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  std::vector<std::unique_ptr<TUdpListener>> listeners;
  for (const auto& b : bindings) {
    auto address = asio::ip::make_address(b.IP);
    auto listener = std::make_unique<TUdpListener>(
        udp::endpoint(address, b.Port), static_cast<size_t>(fBufferSize), fKernelBufferSize);
    listener->Open();  // a failure closes those opened so far (their destructors)
    listeners.push_back(std::move(listener));
  }
  fHandOver.Reset();
  // Threads start only after every Open has succeeded, so a failed binding leaves no listener
  // running.
  for (auto& l : listeners) {
    l->Start(
        [this](TUdpListener& listener, const uint8_t* data, size_t size,
               const udp::endpoint& from) {
          TWorkerScope scope(*this);
          Deliver(listener, data, size, ToNetAddress(from));
        },
        [this](TUdpListener&, const boost::system::error_code& ec) {
          // A datagram that cannot be read (too long, reset) is dropped; listening goes on.
          LogP(0, "UCRD:system_error " + ec.message());
        });
  }
  // Published last, so QueryActive reports active only once all listeners run.
  std::lock_guard lock(fStateLock);
  fListeners = std::move(listeners);
}

void TUDPServerRQ::Deactivate() {
  std::vector<std::unique_ptr<TUdpListener>> listeners;
  {
    std::lock_guard lock(fStateLock);
    // The listeners are taken out under the lock and stopped outside it, so a join that waits for
    // a delivery does not hold the lock.
    listeners.swap(fListeners);
  }
  // Threads waiting for the UI thread give up, so stopping from the UI thread cannot block.
  fHandOver.Abort();
  // Every listener is asked to stop before any join, so their stops overlap.
  for (auto& l : listeners) l->RequestStop();
  for (auto& l : listeners) {
    // A shared_ptr lets the join closure own the listener and be copied.
    std::shared_ptr<TUdpListener> listener = std::move(l);
    JoinWorker(listener->ThreadId(), [listener] { listener->Join(); });
  }
}

void TUDPServerRQ::Deliver(TUdpListener& listener, const uint8_t* data, size_t size,
                           const TNetIPAddress& remote) {
  // A copy, because the listener's buffer is reused for the next datagram.
  TBytes bytes(data, data + size);
  // Taken here, on the listener thread, before run may move to the user-interface thread.
  const auto listenerThread = std::this_thread::get_id();
  auto run = [&] {
    // On the UI thread the listener waits for this job: a stop from here must not join it.
    TWorkerScope scope(*this, listenerThread);
    TUDPServerClientLinkRQ link(listener, remote);
    link.CopyLogSettingsFrom(*this);
    try {
      if (OnServerDataAvailable) OnServerDataAvailable(bytes, link);
    } catch (const std::exception& e) {
      // The handler's failure must not stop the listener.
      LogError("UCDA", e, kErrApplication);
    } catch (...) {
      LogError("UCDA", "Exception", "unknown error", kErrApplication);
    }
  };
  try {
    // ThreadedEvent runs the event right on the listener thread.
    if (ThreadedEvent)
      run();
    else
      fHandOver.Run(run);
  } catch (const std::exception& e) {
    // Catches what escapes run outside its own try, such as a failure building the link, whether
    // thrown here or rethrown by the hand-over.
    LogError("UCDA", e, kErrApplication);
  }
}
