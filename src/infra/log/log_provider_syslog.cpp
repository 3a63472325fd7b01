/*
 * Sends log messages to a syslog receiver over UDP. WriteLog chooses the content by the options,
 * builds RFC 5424 text with TSysLogMsgRQ::BuildText, encodes it with EncodeSysLogText and hands it
 * to SendDatagram, which resolves the address once and keeps a socket open. fSendLock guards host,
 * port, socket and the injected functions; after a failure fDisabledUntil holds every send back
 * for kPauseAfterFailureMs ticks. SetHostAddress resets that state, so a new address is tried at
 * once.
 */
#include "infra/log/log_provider_syslog.h"

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

namespace asio = boost::asio;
using asio::ip::udp;

std::string TSysLogMsgRQ::BuildText() const {
  using namespace std::chrono;
  // The stamp keeps whole seconds only and is written in UTC.
  std::time_t tt = system_clock::to_time_t(time_point_cast<seconds>(TimeStamp));
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  auto orDash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
  // PRI is Facility * 8 + Severity, so the defaults 1 and 6 give "<14>". Empty fields become "-",
  // and structured data is always "-".
  std::string text = "<" + std::to_string(Facility * 8 + Severity) + ">1 " + stamp + " " +
                     orDash(HostName) + " " + orDash(AppName) + " " + orDash(ProcID) + " " +
                     orDash(MsgID) + " - " + Content;
  return text;
}

std::string EncodeSysLogText(const std::string& utf8, TSysLogEncoding encoding) {
  switch (encoding) {
    case sleUTF8:
      return utf8;
    case sleUnicode:
      return Utf8ToUtf16LeBytes(utf8);
    case sle8bit: {
      std::u16string u = Utf8ToUtf16(utf8);
      std::string out;
      out.reserve(u.size());
      for (char16_t c : u) out += c < 0x80 ? static_cast<char>(c) : '?';
      return out;
    }
    case sleCP1250:
    // sleOSDefault and sleUnknown end up here too.
    default:  // the system code page is Windows-1250
      return Utf8ToCp1250(utf8);
  }
}

struct TLogProviderSysLog::TSocket {
  asio::io_context io;
  udp::socket socket{io};
  udp::endpoint endpoint;
  bool resolved = false;
};

TLogProviderSysLog::TLogProviderSysLog()
    : TLogProviderBase(lftFile), fProcessId(static_cast<int>(::getpid())) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read the name stays empty and BuildText writes "-".
  if (!ec) fAppName = exe.filename().string();
}

TLogProviderSysLog::~TLogProviderSysLog() = default;

void TLogProviderSysLog::SetHostAddress(const std::string& value) {
  const THostPortSplit split = SplitHostPort(value);
  std::string host(split.Host);
  uint16_t port = kDefaultPort;
  const std::string portText(split.Port);
  if (!portText.empty()) {
    char* end = nullptr;
    long p = std::strtol(portText.c_str(), &end, 10);
    // Port text that is not a whole number in 0..65535 keeps 514: "log:70000" and "log:abc" both
    // send to port 514.
    if (end && *end == '\0' && p >= 0 && p <= 65535) port = static_cast<uint16_t>(p);
  }
  if (host.empty()) host = "127.0.0.1";
  std::lock_guard lock(fSendLock);
  RT_Host = host;
  RT_Port = port;
  // Dropping the socket and clearing the pause and resolved flag makes the next message try the
  // new address at once.
  fSocket.reset();
  fResolved = false;
  fDisabledUntil = INT64_MIN;
  // A numeric address needs no lookup: known at once, so no message is ever dropped for it.
  boost::system::error_code ec;
  auto addr = asio::ip::make_address(host, ec);
  // A numeric address gets its endpoint now, so WriteLog takes the waiting lock path from the
  // first message.
  if (!ec) {
    fSocket = std::make_unique<TSocket>();
    fSocket->endpoint = udp::endpoint(addr, port);
    fSocket->resolved = true;
    fResolved = true;
  }
}

std::string TLogProviderSysLog::Host() const {
  std::lock_guard lock(fSendLock);
  return RT_Host;
}

uint16_t TLogProviderSysLog::Port() const {
  std::lock_guard lock(fSendLock);
  return RT_Port;
}

void TLogProviderSysLog::SetAppName(const std::string& name) {
  std::lock_guard lock(fSendLock);
  fAppName = name;
}

void TLogProviderSysLog::SetTickSource(TLogTickFn tick) {
  std::lock_guard lock(fSendLock);
  fTick = std::move(tick);
}

void TLogProviderSysLog::SetSendFunction(TSendFn send) {
  std::lock_guard lock(fSendLock);
  fSend = std::move(send);
}

int64_t TLogProviderSysLog::Tick() const {
  return fTick ? fTick() : LogTickSystem();
}

bool TLogProviderSysLog::IsPaused() const {
  std::lock_guard lock(fSendLock);
  return Tick() < fDisabledUntil.load();
}

void TLogProviderSysLog::WriteLog(const TLogData& data, TLogDataRT& rt) {
  if (rt.LDRTS_LogWriteOptions & lwoFileSkipThis) return;
  // A quick check before locking; it is repeated after the lock because another thread may have
  // failed in between.
  if (Tick() < fDisabledUntil.load()) return;
  // While the address is not resolved yet, one thread resolves (possibly slowly, for a host
  // name) and the others drop their message instead of waiting for it.
  std::unique_lock lock(fSendLock, std::defer_lock);
  if (fResolved.load()) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;
  }
  if (Tick() < fDisabledUntil.load()) return;
  try {
    TSysLogMsgRQ msg;
    const TSysLogOptions opts = fSysLogOptions.load();
    if (opts & sloFullText) {
      msg.Content = rt.LDRTO_FinalText;
    } else if (opts & sloDeltaPrefix) {
      // Example: format "%.5d", delta 1500 and separator " " give "01500 " followed by the text.
      msg.Content = FormatLogDelta(LogFmt().DeltaTimeFormat, rt.LDRTI_DeltaMs) +
                    LogFmt().DeltaSepar + data.LD_Text;
    } else {
      msg.Content = data.LD_Text;
    }
    msg.Facility = 1;
    // Severity 3 (error) for errors, otherwise 6 (informational); facility 1.
    msg.Severity = data.fIsErrorNotInfo ? 3 : 6;
    msg.AppName = fAppName;
    msg.ProcID = std::to_string(fProcessId);
    msg.TimeStamp = rt.LDRTI_LogDateTime_Act;
    std::string bytes = EncodeSysLogText(msg.BuildText(), fSysLogEncoding.load());
    if (SendDatagram(bytes)) return;
  } catch (...) {
    // Counted as a failed send below.
  }
  // Reached on a failed send or an exception. Example: failure at tick 1000 drops every message
  // until tick 61000.
  fDisabledUntil = Tick() + kPauseAfterFailureMs;
}

// Send lock held.
bool TLogProviderSysLog::SendDatagram(const std::string& bytes) {
  if (fSend) {
    // An injected send skips resolution and the socket; marking resolved makes later senders wait
    // for the lock instead of dropping.
    fResolved = true;
    return fSend(RT_Host, RT_Port, bytes);
  }
  if (!fSocket) fSocket = std::make_unique<TSocket>();
  TSocket& s = *fSocket;
  boost::system::error_code ec;
  if (!s.resolved) {
    // Name resolution happens once per address; a name that does not resolve fails here
    // and the pause keeps the next attempt a minute away.
    auto addr = asio::ip::make_address(RT_Host, ec);
    if (!ec) {
      s.endpoint = udp::endpoint(addr, RT_Port);
    } else {
      udp::resolver resolver(s.io);
      auto results = resolver.resolve(udp::v4(), RT_Host, std::to_string(RT_Port), ec);
      if (ec || results.empty()) {
        // When the IPv4 lookup fails, any address family is tried, for example a name with only
        // IPv6 addresses.
        results = resolver.resolve(RT_Host, std::to_string(RT_Port), ec);
        if (ec || results.empty()) return false;
      }
      s.endpoint = results.begin()->endpoint();
    }
    s.resolved = true;
    fResolved = true;
  }
  // Reopens when the socket is closed or its protocol differs from the endpoint's, as after a
  // switch between IPv4 and IPv6.
  if (!s.socket.is_open() || s.socket.local_endpoint(ec).protocol() != s.endpoint.protocol()) {
    if (s.socket.is_open()) s.socket.close(ec);
    s.socket.open(s.endpoint.protocol(), ec);
    if (ec) return false;
  }
  size_t sent = s.socket.send_to(asio::buffer(bytes), s.endpoint, 0, ec);
  // A short send counts as failure; closing the socket makes the next send open a fresh one.
  if (ec || sent != bytes.size()) {
    s.socket.close(ec);
    return false;
  }
  return true;
}
