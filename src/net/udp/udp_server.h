#pragma once
// The UDP datagram server: listens on the port on every local IPv4 and IPv6 address, on the
// network loop, and hands every datagram, whole, to its handler with a link for its sender.
// The next datagram of a socket is received only when the handler called its completion, so
// a consumer that cannot keep up slows the reading instead of queueing without bound.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/udp/udp_endpoint.h"

class TUdpListener;

// The sender of one datagram; valid only during the data event.
class TUDPServerClientLinkRQ : public TNetBaseRQConnectionInfo {
 public:
  TUDPServerClientLinkRQ(TUdpListener& binding, const TNetIPAddress& remote);

  // Sends a datagram back to the sender through the socket the datagram came in on.
  bool SendAnswerBytes(const TBytes& aBytes);
  bool SendAnswerText(std::string_view aText);  // UTF-8 bytes

 private:
  TUdpListener& fUDPServerClientIndyLink;
};

// Called on the network loop, one datagram at a time per server. `done` may be called from
// any thread, once; the socket reads on after it (or after every copy was dropped, or when
// the server stops).
using TUDPServerRQDataAvailable = std::function<void(
    const TBytes& AData, TUDPServerClientLinkRQ& aServerClient, std::function<void()> done)>;

struct TUdpBinding {
  std::string IP;  // "0.0.0.0" / "::" for any local address
  uint16_t Port = 0;
  TIPVersion Version = ipvIPv4;
};

class TUDPServerRQ : public TUdpEndpointRQ {
 public:
  explicit TUDPServerRQ(TNetworkLoop& loop);
  ~TUDPServerRQ() override;

  // Set while inactive.
  TUDPServerRQDataAvailable OnServerDataAvailable;

  // Largest datagram delivered whole (default 8192; the display sets 66760).
  void SetServerBufferSize(int abuffersize);
  int ServerBufferSize() const { return fBufferSize; }

  std::vector<TUdpBinding> Bindings();
  void ClearBindings();
  // Port of the first open socket (0 when inactive); useful after binding port 0.
  uint16_t GetServerFirstBindingPort() { return FirstListenerPort(); }

 protected:
  void PortChanged() override;
  void PrepareBindings(bool clear) override;
  void ApplyActive(bool value, bool raiseErrors) override;

 private:
  boost::asio::awaitable<void> Deliver(TUdpListener& listener, std::span<const uint8_t> data,
                                       TNetIPAddress remote);
  void Activate();

  std::mutex fBindingsLock;
  std::vector<TUdpBinding> fBindings;
  int fBufferSize = 8192;
  int fKernelBufferSize = 8 * 1024 * 1024;
};
