#include "net/endpoint_base.h"

#include <boost/system/system_error.hpp>

#include <charconv>

void TNetBaseRQ::DisableLogEvents() {
  OnLog = nullptr;
  OnLogP = nullptr;
  NetBaseRQLogOptions.Clear();
}

void TNetBaseRQ::NotifyClientConnected(TNetBaseRQ* sender, std::string_view host) {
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

std::string TNetBaseRQ::LogDescription() const {
  std::lock_guard lock(fLogLock);
  return fLogDescription;
}

void TNetBaseRQ::SetLogDescription(std::string text) {
  std::lock_guard lock(fLogLock);
  fLogDescription = std::move(text);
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
  if (OnPortChange) OnPortChange(this, fPort.load(), value, canChange);
  if (canChange) {
    fPort = value;
    PortChanged();  // may raise; the connection info is then left as it was
  }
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
  if (ec != std::errc() || ptr != last || first == last || value < 0 || value > 65535) value = 80;
  SetPortInt(static_cast<uint16_t>(value));
}

namespace {
thread_local TNetServerBaseRQ::TWorkerScope* tWorkerScopes = nullptr;
}  // namespace

TNetServerBaseRQ::TWorkerScope::TWorkerScope(const TNetServerBaseRQ& server,
                                             std::thread::id forThread)
    : fServer(&server), fFor(forThread), fPrevious(tWorkerScopes) {
  tWorkerScopes = this;
}

TNetServerBaseRQ::TWorkerScope::~TWorkerScope() {
  tWorkerScopes = fPrevious;
}

TNetServerBaseRQ::~TNetServerBaseRQ() {
  // Derived servers call ShutDown in their destructors; this only catches what is left.
  JoinRetired();
}

bool TNetServerBaseRQ::IsWorkerThread() const {
  for (auto* scope = tWorkerScopes; scope; scope = scope->fPrevious) {
    for (auto* s = scope->fServer; s; s = s->fOuter)
      if (s == this) return true;
  }
  return false;
}

bool TNetServerBaseRQ::WorksFor(std::thread::id thread) const {
  if (thread == std::this_thread::get_id()) return true;
  for (auto* scope = tWorkerScopes; scope; scope = scope->fPrevious) {
    if (scope->fFor != thread) continue;
    for (auto* s = scope->fServer; s; s = s->fOuter)
      if (s == this) return true;
  }
  return false;
}

bool TNetServerBaseRQ::EnterSwitch() {
  const auto me = std::this_thread::get_id();
  const bool worker = IsWorkerThread();
  std::unique_lock lock(fSwitchMutex);
  // A thread of the server must not wait for a switch that joins it: it would wait for itself.
  fSwitchCv.wait(
      lock, [&] { return fSwitchDepth == 0 || fSwitchOwner == me || (worker && fSwitchJoins); });
  if (fSwitchDepth != 0 && fSwitchOwner != me) return false;
  fSwitchOwner = me;
  ++fSwitchDepth;
  return true;
}

void TNetServerBaseRQ::LeaveSwitch() {
  {
    std::lock_guard lock(fSwitchMutex);
    if (--fSwitchDepth == 0) {
      fSwitchOwner = {};
      fSwitchJoins = false;
      fSwitchStops = false;
    }
  }
  fSwitchCv.notify_all();
}

void TNetServerBaseRQ::SetSwitchJoins(bool joins, bool stops) {
  {
    std::lock_guard lock(fSwitchMutex);
    fSwitchStops = fSwitchStops || stops;
    fSwitchJoins = joins || fSwitchStops;
  }
  fSwitchCv.notify_all();
}

bool TNetServerBaseRQ::SetActiveEx(bool aValue, bool aException) {
  if (!EnterSwitch()) {
    std::lock_guard lock(fSwitchMutex);
    return !aValue && fSwitchStops;
  }
  struct TLeave {
    TNetServerBaseRQ& s;
    ~TLeave() { s.LeaveSwitch(); }
  } leave{*this};
  // A stop joins the server's threads throughout; a start only the threads kept from the
  // last stop, before anything new runs.
  SetSwitchJoins(true, !aValue);
  JoinRetired();
  SetSwitchJoins(false, false);
  if (QueryActive() == aValue) return true;
  if (aValue) PrepareBindings(false);
  ApplyActive(aValue, aException);
  return QueryActive() == aValue;
}

void TNetServerBaseRQ::JoinWorker(std::thread::id thread, std::function<void()> join) {
  if (!WorksFor(thread)) {
    join();
    return;
  }
  TNetServerBaseRQ* keeper = this;
  while (keeper->fOuter) keeper = keeper->fOuter;
  std::lock_guard lock(keeper->fRetiredLock);
  keeper->fRetired.emplace_back(thread, std::move(join));
}

void TNetServerBaseRQ::JoinRetired() {
  std::vector<std::function<void()>> joins;
  {
    std::lock_guard lock(fRetiredLock);
    for (auto it = fRetired.begin(); it != fRetired.end();) {
      if (WorksFor(it->first)) {
        ++it;
      } else {
        joins.push_back(std::move(it->second));
        it = fRetired.erase(it);
      }
    }
  }
  for (auto& join : joins) join();
}

void TNetServerBaseRQ::ShutDown() {
  SetActiveEx(false, false);
  JoinRetired();
}

void TNetServerBaseRQ::EnableNewConnections() {
  int32_t cur = fIgnoreNewConnectionThread.load();
  while (cur > 0 && !fIgnoreNewConnectionThread.compare_exchange_weak(cur, cur - 1)) {
  }
}

std::string TNetServerBaseRQ::GetSessionsStr(std::string_view aSessionSep) {
  std::vector<std::string> sessions;
  GetSessions(sessions);
  std::string text;
  for (const auto& s : sessions) text.append(s).append(aSessionSep);
  return text;
}

void TNetServerBaseRQ::ListSessions(std::vector<std::string>&) {
  throw ENetNotSupported("Server GetSessions");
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
