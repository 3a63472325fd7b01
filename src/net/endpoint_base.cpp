/*
 * Implements endpoint logging, port setting and the server on/off switch. Log lines go through the
 * OnLog and OnLogP procedures, and exception lines also record the last system error under
 * fLogLock. A port change passes the OnPortChange veto before PortChanged runs. SetActiveEx
 * switches under the recursive switch lock and waits for stopped sessions outside it.
 */
#include "net/endpoint_base.h"

#include <boost/system/system_error.hpp>

#include <charconv>

void TNetBaseRQ::DisableLogEvents() {
  OnLog = nullptr;
  OnLogP = nullptr;
  NetBaseRQLogOptions.Clear();
}

void TNetBaseRQ::NotifyClientConnected(TNetBaseRQ* sender, std::string_view host) {
  // The line is written only when nbloLogClientConnections is set; the event fires either way.
  if (NetBaseRQLogOptions.Has(nbloLogClientConnections)) {
    std::string text = "Client Connected";
    if (!host.empty()) text.append(" ").append(host);
    Log(0, text);
  }
  if (OnClientConnected) OnClientConnected(sender, host);
}

void TNetBaseRQ::NotifyClientDisconnected(TNetBaseRQ* sender, std::string_view host) {
  if (NetBaseRQLogOptions.Has(nbloLogClientConnections)) {
    std::string text = "Client Disconnected";
    if (!host.empty()) text.append(" ").append(host);
    Log(0, text);
  }
  if (OnClientDisconnected) OnClientDisconnected(sender, host);
}

std::string TNetBaseRQ::LogConInfo() const {
  std::lock_guard lock(fLogLock);
  return fLogConInfo;
}

void TNetBaseRQ::SetLogConInfo(std::string text) {
  std::lock_guard lock(fLogLock);
  fLogConInfo = std::move(text);
}

void TNetBaseRQ::CopyLogSettingsFrom(const TNetBaseRQ& other) {
  OnLog = other.OnLog;
  OnLogP = other.OnLogP;
  NetBaseRQLogOptions = other.NetBaseRQLogOptions;
}

void TNetBaseRQ::Log(int32_t errNr, std::string_view text) const {
  if (OnLog) OnLog(this, errNr, text);
}

void TNetBaseRQ::LogP(int32_t errNr, std::string_view text) const {
  if (OnLogP) OnLogP(this, errNr, text);
}

void TNetBaseRQ::LogError(std::string_view tag, const std::exception& e, int32_t errNr) const {
  // A Boost system error's code and message are stored before the log call, so they are recorded
  // even when nbloDontLogExceptions suppresses the line.
  if (const auto* se = dynamic_cast<const boost::system::system_error*>(&e)) {
    std::lock_guard lock(fLogLock);
    fLastSystemError = se->code().value();
    fLastSystemErrorText = se->code().message();
  }
  LogError(tag, ExceptionClassName(e), e.what(), errNr);
}

int TNetBaseRQ::LastSystemError() const {
  std::lock_guard lock(fLogLock);
  return fLastSystemError;
}

std::string TNetBaseRQ::LastSystemErrorText() const {
  std::lock_guard lock(fLogLock);
  return fLastSystemErrorText;
}

void TNetBaseRQ::ClearLastError() {
  std::lock_guard lock(fLogLock);
  fLastSystemError = 0;
  fLastSystemErrorText.clear();
}

void TNetBaseRQ::LogError(std::string_view tag, std::string_view className,
                          std::string_view message, int32_t errNr) const {
  if (NetBaseRQLogOptions.Has(nbloDontLogExceptions)) return;
  std::string text;
  text.append(tag).append(":").append(className).append(" ").append(message);
  LogP(errNr, text);
}

void TNetBasePortRQ::SetPortInt(uint16_t value) {
  bool canChange = true;
  // The handler receives value by reference and may change the target port, or clear canChange to
  // veto it.
  if (OnPortChange) OnPortChange(this, fPort.load(), value, canChange);
  if (canChange) {
    fPort = value;
    PortChanged();  // may raise; the connection info is then left as it was
  }
  // The log connection text shows the current port, which is still the old one after a veto. It is
  // skipped when PortChanged raises.
  SetLogConInfo(std::to_string(fPort.load()));
}

std::string TNetBasePortRQ::PortStr() const {
  return std::to_string(fPort.load());
}

void TNetBasePortRQ::SetPortStr(std::string_view text) {
  int64_t value = 0;
  auto first = text.data();
  auto last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Only a whole-string integer in 0..65535, with an optional leading plus, is kept. "+8080" gives
  // 8080, while "", "80a", "-1" and "70000" give 80.
  if (ec != std::errc() || ptr != last || first == last || value < 0 || value > 65535) value = 80;
  SetPortInt(static_cast<uint16_t>(value));
}

bool TNetServerBaseRQ::SetActiveEx(bool aValue, bool aException) {
  const bool outside = !InLoop();
  // A start reuses the port only once the sockets of the last stop are gone.
  if (outside && aValue) WaitStopped();
  bool result = false;
  {
    std::lock_guard lock(fSwitchLock);
    // Asking for the current state succeeds with no side effects; a start first prepares the
    // bindings.
    if (QueryActive() == aValue) {
      result = true;
    } else {
      if (aValue) PrepareBindings(false);
      ApplyActive(aValue, aException);
      // The state is read back, so the result reflects what ApplyActive actually achieved.
      result = QueryActive() == aValue;
    }
  }
  // Also after a stop a handler made before: its sessions may still be ending.
  if (outside && !aValue) WaitStopped();
  return result;
}

void TNetServerBaseRQ::ShutDown() {
  SetActiveEx(false, false);
}

void TNetConnectionInfo::GetIPAddress(TNetIPAddress& destination, TGetIPType aGetIPType) const {
  destination = aGetIPType == gitRemote ? fRemoteIP : fLocalIP;
}

std::string TNetConnectionInfo::GetConInfoServerClient() const {
  if (fRemoteIP.IP.empty()) return {};
  std::string text = fRemoteIP.IP;
  if (IsValidPort(fLocalIP.Port)) text.append(":").append(std::to_string(fLocalIP.Port));
  return text;
}
