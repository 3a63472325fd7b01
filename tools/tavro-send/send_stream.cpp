// One UDP datagram or one TCP connection with the payload.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "send_net.h"
#include "send_net_run.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using namespace asio::experimental::awaitable_operators;

namespace {

// How long to listen for an immediate "port unreachable" after a datagram.
constexpr auto kUdpRefusedWindow = std::chrono::milliseconds(200);
// How long a TCP connection stays open after the write.
constexpr auto kTcpLingerTime = std::chrono::milliseconds(300);

}  // namespace

void SendUdpPayload(const std::string& host, uint16_t port, std::string_view bytes,
                    TSendTimeout timeout) {
  std::string data(bytes);
  std::string where = "UDP " + HostPortText(host, port);
  std::string stage = ResolveStage(host);
  RunNetWithTimeout(
      [&](asio::io_context& io) -> asio::awaitable<void> {
        udp::resolver resolver(io);
        auto results =
            co_await resolver.async_resolve(host, std::to_string(port), asio::use_awaitable);
        udp::endpoint target = results.begin()->endpoint();
        stage = "connect";
        udp::socket socket(io, target.protocol());
        // Connected, so that the kernel reports an ICMP port-unreachable to us.
        co_await socket.async_connect(target, asio::use_awaitable);
        stage = "send";
        co_await socket.async_send(asio::buffer(data), asio::use_awaitable);
        char scratch[1];
        asio::steady_timer timer(io, kUdpRefusedWindow);
        auto result = co_await (
            socket.async_receive(asio::buffer(scratch), asio::as_tuple(asio::use_awaitable)) ||
            timer.async_wait(asio::as_tuple(asio::use_awaitable)));
        if (result.index() == 0) {
          auto [ec, n] = std::get<0>(result);
          if (ec == asio::error::connection_refused)
            throw ESendNetwork(where +
                               ": send refused: port unreachable (nothing listens on that "
                               "port: display not running or in another mode)");
        }
      },
      timeout, where, stage);
}

void SendTcpPayload(const std::string& host, uint16_t port, std::string_view bytes,
                    TSendTimeout timeout) {
  std::string data(bytes);
  std::string where = "TCP " + HostPortText(host, port);
  std::string stage = ResolveStage(host);
  RunNetWithTimeout(
      [&](asio::io_context& io) -> asio::awaitable<void> {
        tcp::resolver resolver(io);
        auto results =
            co_await resolver.async_resolve(host, std::to_string(port), asio::use_awaitable);
        stage = "connect";
        tcp::socket socket(io);
        co_await asio::async_connect(socket, results, asio::use_awaitable);
        stage = "send";
        socket.set_option(tcp::no_delay(true));
        co_await asio::async_write(socket, asio::buffer(data), asio::use_awaitable);
        // The display polls its connections; closing at once could let it see the close
        // before the data. It never answers, so wait a moment (or until it closes).
        char scratch[256];
        asio::steady_timer timer(io, kTcpLingerTime);
        co_await (
            socket.async_receive(asio::buffer(scratch), asio::as_tuple(asio::use_awaitable)) ||
            timer.async_wait(asio::as_tuple(asio::use_awaitable)));
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
      },
      timeout, where, stage);
}
