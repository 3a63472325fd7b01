#pragma once
// Addresses as the servers see them: whether the machine has IPv6, and an Asio endpoint as the
// address record the servers report (IPv4 peers that reach an IPv6 socket as v4-mapped
// addresses are reported as plain IPv4).
#include <boost/asio/ip/address.hpp>

#include "net/endpoint_base.h"

// True when the IP stack can open and bind an IPv6 socket (the servers then also listen on
// "::").
bool NetIPv6Available();

template <typename TEndpoint>
TNetIPAddress ToNetAddress(const TEndpoint& ep) {
  TNetIPAddress a;
  auto address = ep.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  a.IP = address.to_string();
  a.Port = ep.port();
  a.Version = address.is_v6() ? ipvIPv6 : ipvIPv4;
  return a;
}
