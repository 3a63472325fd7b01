#pragma once
// The UDP datagram server: listens on the port on every local IPv4 and IPv6 address and
// hands every datagram, whole, to the user-interface thread with a link for its sender.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "infra/ui_dispatcher.h"
#include "infra/ui_hand_over.h"
#include "net/endpoint_base.h"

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

using TUDPServerRQDataAvailable =
    std::function<void(const TBytes& AData, TUDPServerClientLinkRQ& aServerClient)>;

struct TUdpBinding {
  std::string IP;  // "0.0.0.0" / "::" for any local address
  uint16_t Port = 0;
  TIPVersion Version = ipvIPv4;
};

class TUDPServerRQ : public TNetServerBaseRQ {
 public:
  // dispatcher: the user-interface thread the data event runs on (null: listener thread).
  explicit TUDPServerRQ(TUiDispatcher* dispatcher);
  ~TUDPServerRQ() override;

  TUDPServerRQDataAvailable OnServerDataAvailable;

  // Largest datagram delivered whole (default 8192; the display sets 66760).
  void SetServerBufferSize(int abuffersize);
  int ServerBufferSize() const { return fBufferSize; }
  // Kernel receive queue (SO_RCVBUF) asked for every socket; 0 leaves the system's.
  void SetKernelReceiveBufferSize(int bytes) { fKernelBufferSize = bytes; }
  int KernelReceiveBufferSize() const { return fKernelBufferSize; }
  // False: the data event runs on the user-interface thread (the default).
  bool ThreadedEvent = false;

  std::vector<TUdpBinding> Bindings();
  void AddBinding(const TUdpBinding& binding);
  void ClearBindings();
  // Port of the first open socket (0 when inactive); useful after binding port 0.
  uint16_t GetServerFirstBindingPort();

 protected:
  void PortChanged() override;
  void PrepareBindings(bool clear) override;
  void ApplyActive(bool value, bool raiseErrors) override;
  bool QueryActive() override;

 private:
  void Deliver(TUdpListener& listener, const uint8_t* data, size_t size,
               const TNetIPAddress& remote);
  void Activate();
  void Deactivate();

  TUiHandOver fHandOver;
  mutable std::mutex fStateLock;
  std::vector<TUdpBinding> fBindings;
  std::vector<std::unique_ptr<TUdpListener>> fListeners;
  int fBufferSize = 8192;
  int fKernelBufferSize = 8 * 1024 * 1024;
};
