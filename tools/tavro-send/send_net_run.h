#pragma once
// Internal helper of the network clients: runs one coroutine on a private io_context with an
// overall time limit and turns its outcome into ESendNetwork.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <exception>
#include <string>

#include "send_net.h"

// Runs make(io) to completion or until the timeout; rethrows ERQBase errors, wraps system
// errors as ESendNetwork with "what" in front.
template <typename MakeCoroutine>
void RunNetWithTimeout(MakeCoroutine make, TSendTimeout timeout, const std::string& what) {
  boost::asio::io_context io;
  std::exception_ptr error;
  bool done = false;
  boost::asio::co_spawn(io, make(io), [&](std::exception_ptr e) {
    error = e;
    done = true;
  });
  io.run_for(timeout);
  if (!done) {
    throw ESendNetwork(what + ": no answer within " + std::to_string(timeout.count() / 1000.0) +
                       " s");
  }
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const ERQBase&) {
    throw;
  } catch (const boost::system::system_error& e) {
    throw ESendNetwork(what + ": " + e.code().message());
  } catch (const std::exception& e) {
    throw ESendNetwork(what + ": " + e.what());
  }
}

// "host:port", IPv6 addresses in brackets.
inline std::string HostPortText(const std::string& host, uint16_t port) {
  bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
