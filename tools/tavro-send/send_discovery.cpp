// Client side of display discovery: one JSON request, any number of JSON replies.
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <nlohmann/json.hpp>

#include "send_net.h"
#include "send_net_run.h"

namespace asio = boost::asio;
using asio::ip::udp;
using json = nlohmann::ordered_json;

std::string DiscoveryRequestText(std::string_view id) {
  json req;
  // ordered_json keeps insertion order, so the request always reads {"net_disc":<id>,"mode":"req"}
  // with the keys in that order.
  req["net_disc"] = std::string(id);
  req["mode"] = "req";
  return req.dump();
}

bool ParseDiscoveryReply(std::string_view text, std::string_view id, TDiscoveryAnswer& answer) {
  json reply = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object()) return false;
  auto str = [](const json& obj, const char* key) -> std::string {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // A reply counts only when it echoes this id and carries mode "rsp"; any other datagram is
  // skipped.
  if (str(reply, "net_disc") != id || str(reply, "mode") != "rsp") return false;
  answer = TDiscoveryAnswer{};
  auto data = reply.find("data");
  // A matching reply without a data object still counts, with every field left empty.
  if (data == reply.end() || !data->is_object()) return true;
  answer.host = str(*data, "host");
  answer.mode = str(*data, "mode");
  auto port = data->find("port");
  // A port that is not an integer or lies outside 1..65535 leaves the port at 0, which the
  // formatters print as "-" or null.
  if (port != data->end() && port->is_number_integer()) {
    auto value = port->get<int64_t>();
    if (value >= 1 && value <= 65535) answer.port = static_cast<int>(value);
  }
  return true;
}

std::vector<TDiscoveryAnswer> DiscoverDisplays(const std::string& to, uint16_t port,
                                               std::string_view id, TSendTimeout timeout) {
  std::string where = "discovery " + HostPortText(to, port);
  asio::io_context io;
  udp::endpoint target;
  try {
    udp::resolver resolver(io);
    // Only the first resolved endpoint is used, and its protocol decides whether the socket is
    // IPv4 or IPv6.
    target = resolver.resolve(to, std::to_string(port)).begin()->endpoint();
  } catch (const boost::system::system_error& e) {
    throw ESendNetwork(where + ": " + ResolveStage(to) + " failed: " + e.code().message());
  }

  std::string request = DiscoveryRequestText(id);
  std::vector<TDiscoveryAnswer> answers;
  udp::socket socket(io);
  try {
    socket.open(target.protocol());
    // Broadcast is enabled so that `to` may be a broadcast address. Binding to port 0 takes any
    // free local port, and the replies arrive there.
    socket.set_option(asio::socket_base::broadcast(true));
    socket.bind(udp::endpoint(target.protocol(), 0));
    socket.send_to(asio::buffer(request), target);
  } catch (const boost::system::system_error& e) {
    throw ESendNetwork(where + ": send failed: " + e.code().message());
  }

  std::array<char, 8192> buffer{};
  udp::endpoint sender;
  // Each completion handles one datagram and re-arms itself, so replies are read until run_for
  // stops the loop. A sender with the same address and source port is kept once, with its first
  // reply.
  std::function<void()> receive = [&] {
    socket.async_receive_from(
        asio::buffer(buffer), sender, [&](const boost::system::error_code& ec, size_t n) {
          if (ec) return;  // aborted at the end, or a socket error: stop listening
          TDiscoveryAnswer a;
          if (ParseDiscoveryReply(std::string_view(buffer.data(), n), id, a)) {
            a.address = sender.address().to_string();
            a.fromPort = sender.port();
            bool seen = false;
            for (const auto& b : answers)
              seen = seen || (b.address == a.address && b.fromPort == a.fromPort);
            if (!seen) answers.push_back(a);
          }
          receive();
        });
  };
  receive();

  // A display whose window thread is busy leaves the request queued or may miss it; ask once
  // more halfway while nobody has answered.
  asio::steady_timer resend(io, timeout / 2);
  resend.async_wait([&](const boost::system::error_code& ec) {
    // The resend is skipped once any answer has arrived. Its send error is ignored because the
    // first request already went out.
    if (ec || !answers.empty()) return;
    boost::system::error_code ignored;
    socket.send_to(asio::buffer(request), target, 0, ignored);
  });
  // Returns after the timeout whether or not anyone replied; an empty list means no display
  // answered.
  io.run_for(timeout);
  return answers;
}

std::string FormatDiscoveryLine(const TDiscoveryAnswer& a) {
  auto orDash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  return "host=" + orDash(a.host) + " mode=" + orDash(a.mode) +
         " port=" + (a.port > 0 ? std::to_string(a.port) : std::string("-")) +
         " address=" + a.address;
}

std::string FormatDiscoveryJson(const std::vector<TDiscoveryAnswer>& answers) {
  json list = json::array();
  for (const auto& a : answers) {
    json item;
    // host stays a string even when empty, while an empty mode and port 0 become JSON null.
    item["host"] = a.host;
    item["mode"] = a.mode.empty() ? json(nullptr) : json(a.mode);
    item["port"] = a.port > 0 ? json(a.port) : json(nullptr);
    item["address"] = a.address;
    list.push_back(item);
  }
  return list.dump();
}
