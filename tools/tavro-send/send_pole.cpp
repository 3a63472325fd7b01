/*
 * Turns one or two lines of text into the bytes a register sends a pole display and delivers them.
 * ApplyPoleOptions checks the pole options and fills TSendOptions. RunPole relies on that check
 * for exactly one target and a chosen command set: it builds the bytes with BuildPolePayload and
 * writes them to the serial device or, when none is set, to host and port over TCP or UDP.
 */
#include "send_pole.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/write.hpp>
#include <charconv>
#include <cmath>
#include <ostream>

#include "infra/text/code_page.h"
#include "infra/text/single_byte_code_pages.h"
#include "send_net.h"

namespace {

// Characters per line; lines are encoded to a single-byte page before they are cut, so 20 bytes
// are 20 characters.
constexpr size_t kPoleWidth = 20;

// Synchronous, so the io_context is never run; each step runs only while ec is clear, and the
// first failure is raised once as ESendNetwork naming the device.
void SendSerial(const std::string& device, uint32_t baud, const std::string& payload) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::serial_port port(io);
  boost::system::error_code ec;
  port.open(device, ec);
  if (!ec) port.set_option(asio::serial_port_base::baud_rate(baud), ec);
  if (!ec) port.set_option(asio::serial_port_base::character_size(8), ec);
  if (!ec) asio::write(port, asio::buffer(payload), ec);
  if (ec) throw ESendNetwork("serial port " + device + ": " + ec.message());
}

}  // namespace

std::string BuildPolePayload(TSendPoleSet set, const std::vector<std::string>& lines,
                             const std::string& codePage) {
  // ApplyPoleOptions already refuses unknown names, so this fallback only matters for other
  // callers.
  auto page = SingleByteCodePageFromName(codePage).value_or(sbcpWindows1250);
  // A missing line becomes empty, so the second row is still cleared and written. Example: "Celkem
  // 125,50 Kč" alone encodes to 16 bytes and is kept whole; with CD5220 the payload is 3 +
  // (3+16+1) + (3+0+1) = 27 bytes.
  auto line = [&](size_t i) {
    std::string bytes = i < lines.size() ? Utf8ToSingleByte(page, lines[i]) : std::string();
    return bytes.substr(0, std::min(bytes.size(), kPoleWidth));
  };
  std::string p = "\x1B@\x0C";  // initialise, clear
  if (set == TSendPoleSet::spsCd5220) {
    p += "\x1BQA" + line(0) + "\r";
    p += "\x1BQB" + line(1) + "\r";
  } else {
    p += "\x1F$\x01\x01" + line(0);
    p += "\x1F$\x01\x02" + line(1);
  }
  return p;
}

void ApplyPoleOptions(const TToolArgs& s, TSendOptions& o) {
  int targets = 0;
  bool setGiven = false;
  // A repeated option keeps its last value, but each --serial, --tcp or --udp counts towards
  // targets, so even repeating the same one fails the check after the loop.
  for (const auto& [name, value] : s.options) {
    if (name == "--serial") {
      if (value.empty()) throw ESendUsage("--serial needs a device, e.g. /dev/ttyUSB0");
      o.pole.device = value;
      ++targets;
    } else if (name == "--tcp" || name == "--udp") {
      THostPort hp = ParseHostPort(value, kDefaultServerPort);
      o.host = hp.host;
      o.port = hp.port;
      o.transport = name == "--tcp" ? TSendTransport::stTcp : TSendTransport::stUdp;
      ++targets;
    } else if (name == "--emulation") {
      if (value == "cd5220")
        o.pole.set = TSendPoleSet::spsCd5220;
      else if (value == "epson")
        o.pole.set = TSendPoleSet::spsEpson;
      else
        throw ESendUsage("--emulation: expected cd5220 or epson, got \"" + value + "\"");
      setGiven = true;
    } else if (name == "--baud") {
      uint32_t v = 0;
      // The value must be all digits and within 50..4000000, so "9600x", "-1" and "" are all
      // refused.
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (value.empty() || ec != std::errc() || p != value.data() + value.size() || v < 50 ||
          v > 4000000)
        throw ESendUsage("--baud: expected a rate such as 9600, got \"" + value + "\"");
      o.pole.baud = v;
    } else if (name == "--code-page") {
      if (!SingleByteCodePageFromName(value))
        throw ESendUsage("--code-page: expected windows-1250, cp437 or cp852, got \"" + value +
                         "\"");
      o.pole.codePage = value;
    } else if (name == "--timeout") {
      o.timeoutSeconds = ParseSeconds(value);
    }
  }
  if (targets != 1) throw ESendUsage("pole needs exactly one of --serial, --tcp, --udp");
  if (!setGiven) throw ESendUsage("pole needs --emulation cd5220 or --emulation epson");
  if (s.positional.empty() || s.positional.size() > 2)
    throw ESendUsage("pole takes one or two lines (LINE1 [LINE2])");
  o.pole.lines = s.positional;
}

int RunPole(const TSendOptions& o, std::ostream& out) {
  std::string payload = BuildPolePayload(o.pole.set, o.pole.lines, o.pole.codePage);
  // Rounded up to whole milliseconds; the serial path does not use it.
  auto timeout = TSendTimeout(static_cast<int64_t>(std::ceil(o.timeoutSeconds * 1000.0)));
  if (!o.pole.device.empty()) {
    SendSerial(o.pole.device, o.pole.baud, payload);
    out << "sent " << payload.size() << " bytes to " << o.pole.device << " at " << o.pole.baud
        << " baud\n";
    return 0;
  }
  if (o.transport == TSendTransport::stTcp)
    SendTcpPayload(o.host, o.port, payload, timeout);
  else
    SendUdpPayload(o.host, o.port, payload, timeout);
  out << "sent " << payload.size() << " bytes over "
      << (o.transport == TSendTransport::stTcp ? "TCP" : "UDP") << " to " << o.host << ":" << o.port
      << "\n";
  return 0;
}
