/*
 * Runs one UDP listener per binding, all on one strand, and hands each datagram to
 * OnServerDataAvailable with a link that answers through the same socket. PrepareBindings fills
 * the IPv4 any-address binding and, when IPv6 is available, the IPv6 one for the port. Activate
 * opens every listener before starting any, so a failed Open throws before a single one receives.
 * Deliver keeps the receive coroutine waiting until the handler calls done, or until the listener
 * stops.
 */
#include "net/udp/udp_server.h"

#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include "net/net_address.h"
#include "net/udp/udp_listener.h"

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
    // make_address throws for text that is no IP address; this is logged and reported as false,
    // never raised to the handler.
    auto address = asio::ip::make_address(fConnectionInfo.fRemoteIP.IP);
    // An IPv4 sender that reached the IPv6 socket cannot happen (v6-only), so the address
    // family of the sender is that of the socket.
    to = udp::endpoint(address, fConnectionInfo.fRemoteIP.Port);
  } catch (const std::exception& e) {
    LogError("UCSN", e, kErrIO);
    return false;
  }
  // A send failure comes back in ec, is logged and gives false.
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

TUDPServerRQ::TUDPServerRQ(TNetworkLoop& loop) : TUdpEndpointRQ(loop) {}

TUDPServerRQ::~TUDPServerRQ() {
  StopAndWait();
}

void TUDPServerRQ::SetServerBufferSize(int abuffersize) {
  // Zero or a negative size restores the default, so -1 gives 8192.
  fBufferSize = abuffersize > 0 ? abuffersize : 8192;
}

std::vector<TUdpBinding> TUDPServerRQ::Bindings() {
  std::lock_guard lock(fBindingsLock);
  return fBindings;
}

void TUDPServerRQ::ClearBindings() {
  std::lock_guard lock(fBindingsLock);
  fBindings.clear();
}

void TUDPServerRQ::PortChanged() {
  // The port may change only while inactive; clearing makes the next PrepareBindings build
  // bindings for the new port.
  if (QueryActive()) throw ENetCannotChangePortWhenActive("Cannot change port when server active");
  ClearBindings();
}

void TUDPServerRQ::PrepareBindings(bool clear) {
  std::lock_guard lock(fBindingsLock);
  if (clear) fBindings.clear();
  const uint16_t port = fPort;
  if (!fBindings.empty() || !IsValidPort(port)) return;
  auto has = [&](TIPVersion v) {
    for (const auto& b : fBindings)
      if (b.Version == v && b.Port == port) return true;
    return false;
  };
  if (!has(ipvIPv4)) fBindings.push_back({"0.0.0.0", port, ipvIPv4});
  if (NetIPv6Available() && !has(ipvIPv6)) fBindings.push_back({"::", port, ipvIPv6});
}

void TUDPServerRQ::ApplyActive(bool value, bool raiseErrors) {
  try {
    if (value)
      Activate();
    else
      StopListeners();
  } catch (const std::exception& e) {
    LogError("UCSA", e, kErrIO);
    // The failure is logged before it is rethrown, so a raising switch is logged too.
    if (raiseErrors) throw;
  }
  if (NetBaseRQLogOptions.Has(nbloLogSetActive)) {
    // The outcome is read back from the listeners: OK when the state after the switch matches the
    // request.
    const bool active = QueryActive();
    if (value)
      Log(0, "Set UDP Active on Port: " + PortStr() + (active ? " OK" : " FAILED"));
    else
      Log(0, "UDP stopped on Port: " + PortStr() + (active ? " FAILED" : " OK"));
  }
}

void TUDPServerRQ::Activate() {
  std::vector<TUdpBinding> bindings = Bindings();
  // Without a valid port the sockets take a port of the system's choice.
  if (bindings.empty()) bindings.push_back({"0.0.0.0", fPort, ipvIPv4});
  // A shared strand means the IPv4 and IPv6 handlers never run at the same time.
  auto strand = NewStrand();
  std::vector<std::shared_ptr<TUdpListener>> listeners;
  for (const auto& b : bindings) {
    auto address = asio::ip::make_address(b.IP);
    auto listener =
        std::make_shared<TUdpListener>(strand, udp::endpoint(address, b.Port),
                                       static_cast<size_t>(fBufferSize), fKernelBufferSize);
    listener->Open();  // a failure closes those opened so far (their destructors)
    listeners.push_back(std::move(listener));
  }
  // Started only after every Open succeeded, so no listener receives when a bind fails.
  for (auto& l : listeners) {
    l->Start(
        [this](TUdpListener& listener, std::span<const uint8_t> data, const udp::endpoint& from) {
          return Deliver(listener, data, ToNetAddress(from));
        },
        [this](TUdpListener&, const boost::system::error_code& ec) {
          // A datagram that cannot be read (too long, reset) is dropped; listening goes on.
          LogP(0, "UCRD:system_error " + ec.message());
        });
  }
  SetListeners(std::move(listeners));
}

asio::awaitable<void> TUDPServerRQ::Deliver(TUdpListener& listener, std::span<const uint8_t> data,
                                            TNetIPAddress remote) {
  if (!OnServerDataAvailable) co_return;
  // A copy, because the handler's done may come later from another thread while data points into
  // the listener's receive buffer.
  const TBytes bytes(data.begin(), data.end());
  // Named, not a temporary of the co_await statement: g++ 12 destroys those twice.
  std::function<void(std::function<void(bool)>)> hand = [&](std::function<void(bool)> complete) {
    // The link is destroyed when this lambda returns, so a handler that calls done later can no
    // longer answer through it.
    TUDPServerClientLinkRQ link(listener, remote);
    link.CopyLogSettingsFrom(*this);
    try {
      OnServerDataAvailable(bytes, link, [complete] { complete(true); });
    } catch (const std::exception& e) {
      // The handler's failure must not stop the listener.
      LogError("UCDA", e, kErrApplication);
      // Completing after a throw lets the socket read on; otherwise the coroutine would wait for a
      // done that never comes.
      complete(true);
    } catch (...) {
      LogError("UCDA", "Exception", "unknown error", kErrApplication);
      complete(true);
    }
  };
  auto taken = listener.Await<bool>(std::move(hand));
  // The result is not used: true from done and false from a stopping listener both end this
  // datagram.
  co_await std::move(taken);
}
