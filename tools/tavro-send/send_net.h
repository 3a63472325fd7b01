#pragma once
// The network side of tavro-send: one UDP datagram, one TCP connection, one HTTPS POST, and
// the discovery request. Failures raise ESendNetwork (exit code 1); TLS failures ESendTls.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "infra/errors/exception_base.h"
#include "infra/tavro_protocol.h"

TAVRO_EXCEPTION_CLASS(ESendNetwork, ERQBase);
TAVRO_EXCEPTION_CLASS(ESendTls, ESendNetwork);

using TSendTimeout = std::chrono::milliseconds;

// Sends the bytes as one datagram. When the host answers at once that nothing listens on the
// port (ICMP port unreachable, seen on this computer and most LANs), raises ESendNetwork.
void SendUdpPayload(const std::string& host, uint16_t port, std::string_view bytes,
                    TSendTimeout timeout);

// Connects, writes the bytes in one write and closes the connection.
void SendTcpPayload(const std::string& host, uint16_t port, std::string_view bytes,
                    TSendTimeout timeout);

inline constexpr std::string_view kDisplayEndpoint = "/tavrodisplay/v2/";
inline constexpr std::string_view kDisplayContentType = "application/xml; charset=utf-8";

struct THttpsRequest {
  std::string host;
  uint16_t port = kDefaultServerPort;
  std::string target{kDisplayEndpoint};
  std::string contentType{kDisplayContentType};
  std::string body;
  std::string bearerToken;  // empty: no Authorization header
  bool insecure = false;    // skip certificate verification
  std::string caCertFile;   // empty: the system CA store
  std::string serverName;   // name checked in the certificate and sent as SNI; empty: host
  TSendTimeout timeout{5000};
};

struct THttpsAnswer {
  int status = 0;
  std::string reason;
};

// TLS 1.2 or newer; verifies the certificate chain and the name unless insecure.
THttpsAnswer PostHttps(const THttpsRequest& request);

struct TDiscoveryAnswer {
  std::string host;
  std::string mode;     // "udp", "tcp", "http", or empty when the display announced none
  int port = 0;         // 0 when the display announced none
  std::string address;  // where the reply came from
  uint16_t fromPort = 0;
};

// {"net_disc":"<id>","mode":"req"}
std::string DiscoveryRequestText(std::string_view id);
// A reply for this id ("mode":"rsp"), or false for anything else.
bool ParseDiscoveryReply(std::string_view text, std::string_view id, TDiscoveryAnswer& answer);
// Sends the request to "to" (broadcast allowed) and collects the answers until the timeout;
// the request is repeated once halfway while nobody answered. One entry per answering
// address and port, in arrival order.
std::vector<TDiscoveryAnswer> DiscoverDisplays(const std::string& to, uint16_t port,
                                               std::string_view id, TSendTimeout timeout);
// host=POS2 mode=udp port=9110 address=192.168.1.20 (missing values as "-").
std::string FormatDiscoveryLine(const TDiscoveryAnswer& answer);
// [{"host":"POS2","mode":"udp","port":9110,"address":"192.168.1.20"}, ...]
std::string FormatDiscoveryJson(const std::vector<TDiscoveryAnswer>& answers);
