#pragma once
// Internal helper of the network clients: runs one coroutine on a private io_context with an
// overall time limit and turns its outcome into ESendNetwork.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "send_net.h"

// Runs make(io) to completion or until the timeout; rethrows ERQBase errors, wraps system
// errors as ESendNetwork with "what" and the step the coroutine was at (it keeps "stage"
// up to date: resolve, connect, TLS handshake, ...), so a person knows where to look.
template <typename MakeCoroutine>
void RunNetWithTimeout(MakeCoroutine make, TSendTimeout timeout, const std::string& what,
                       const std::string& stage) {
  boost::asio::io_context io;
  std::exception_ptr error;
  bool done = false;
  boost::asio::co_spawn(io, make(io), [&](std::exception_ptr e) {
    error = e;
    done = true;
  });
  io.run_for(timeout);
  if (!done) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeout.count()) / 1000.0);
    throw ESendNetwork(what + ": " + stage + ": no answer within " + seconds + " s");
  }
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const ERQBase&) {
    throw;
  } catch (const boost::system::system_error& e) {
    throw ESendNetwork(what + ": " + stage + " failed: " + e.code().message());
  } catch (const std::exception& e) {
    throw ESendNetwork(what + ": " + stage + " failed: " + e.what());
  }
}

// True for an IPv4 or IPv6 address (checked as an address in certificates, sent without SNI).
inline bool IsIpAddress(const std::string& host) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  return !ec;
}

// Stage text of a name lookup.
inline std::string ResolveStage(const std::string& host) {
  return "resolving the host name \"" + host + "\"";
}

// "host:port", IPv6 addresses in brackets.
inline std::string HostPortText(const std::string& host, uint16_t port) {
  bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
