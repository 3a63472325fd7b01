#pragma once
// Discovery responder: answers a JSON request naming its discovery id, sent to its UDP
// port, with the computer's name and the mode and port of the running data server.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "infra/ui_job.h"
#include "net/http/known_peers.h"
#include "net/udp/discovery_rate_limiter.h"
#include "net/udp/udp_endpoint.h"

enum class TServerListenMode { slmUnknown = 0, slmTCP = 1, slmUDP = 2, slmHTTP = 3 };
using enum TServerListenMode;

enum class TDiscoveryBaseOpt { dboLogPackets };
using enum TDiscoveryBaseOpt;
using TDiscoveryBaseOpts = TEnumSet<TDiscoveryBaseOpt>;

class TDiscoveryBase : public TUdpEndpointRQ {
 public:
  using TUdpEndpointRQ::TUdpEndpointRQ;
  TDiscoveryBaseOpts DiscoveryBaseOpts;
};

class TDiscoveryServer : public TDiscoveryBase {
 public:
  static constexpr size_t kReceiveBufferSize = 8192;

  // Listens on `loop`. uiJobs: how a request reaches the user-interface thread, which owns
  // the fields the reply is made of (empty: handled on the loop, for tools and tests).
  explicit TDiscoveryServer(TNetworkLoop& loop, TUiJobSubmit uiJobs = {});
  ~TDiscoveryServer() override;

  // Read when a request is handled: on the user-interface thread, so set them there too
  // (without uiJobs on the loop: set them while stopped).
  uint16_t DiscoveryPort = 0;
  std::string DiscoveryId;
  TServerListenMode ServerModeReturned = slmUnknown;
  uint16_t ServerPortReturned = 0;
  // Port of the running admin endpoint, 0 while there is none. Named only to a request that
  // carries "admin":1, as the last member of its data: other requests stay answered byte for
  // byte as before (old tools ignore what they do not know, but they compare nothing new).
  uint16_t AdminPortReturned = 0;
  // Registers that authenticated lately: their requests are not held by the overall limit.
  // Set while stopped; may stay null.
  std::shared_ptr<TKnownPeers> KnownPeers;
  // Requests left unanswered by the rate limits since the start.
  uint64_t RateLimitedCount() const { return fRateLimited.load(); }

  // Binds IPv4 any-address on DiscoveryPort and listens; nothing when already active.
  // Raises "Discovery port not defined" for an invalid port and binding errors as they come.
  void Start() { SetActive(true); }
  void Stop() { TrySetActive(false); }

  // The reply to one datagram, or empty when it is not a request for this responder.
  std::string ProcessRequest(std::string_view datagram) const;
  // COMPUTERNAME when set; on other systems than Windows the host name otherwise.
  static std::string HostName();

 protected:
  void PrepareBindings(bool) override {}
  void ApplyActive(bool value, bool raiseErrors) override;

 private:
  // Who may still make a reply: a job left in the user-interface queue after the responder
  // is gone finds nothing to ask.
  struct TReplyMaker {
    std::mutex Lock;
    const TDiscoveryServer* Server = nullptr;
  };

  void Listen();
  boost::asio::awaitable<void> Answer(TUdpListener& listener, std::span<const uint8_t> data,
                                      boost::asio::ip::udp::endpoint from);

  TUiJobSubmit fUiJobs;
  std::shared_ptr<TReplyMaker> fReplyMaker = std::make_shared<TReplyMaker>();
  TDiscoveryRateLimiter fLimiter;
  std::atomic<uint64_t> fRateLimited{0};
};
