/*
 * Probes IPv6 support by opening a UDP socket and binding it to the IPv6 loopback on an ephemeral
 * port.
 */
#include "net/net_address.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

bool NetIPv6Available() {
  namespace asio = boost::asio;
  asio::io_context ioc;
  asio::ip::udp::socket s(ioc);
  boost::system::error_code ec;
  s.open(asio::ip::udp::v6(), ec);
  if (ec) return false;
  s.bind(asio::ip::udp::endpoint(asio::ip::address_v6::loopback(), 0), ec);
  return !ec;
}
