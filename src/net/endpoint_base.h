#pragma once
// Base of every network endpoint: logging, the port with its change event, the non-raising
// active switch and the client count. The UDP, TCP and HTTP servers derive from these.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "infra/log/app_log.h"
#include "net/net_types.h"

class TNetBaseRQ;
using TNetBaseRQClientEvent = std::function<void(TNetBaseRQ* sender, std::string_view aHostForLog)>;

// Owns the logger settings and the two log procedures of one endpoint.
class TNetBaseRQ {
 public:
  TNetBaseRQ() = default;
  virtual ~TNetBaseRQ() = default;
  TNetBaseRQ(const TNetBaseRQ&) = delete;
  TNetBaseRQ& operator=(const TNetBaseRQ&) = delete;

  // Set these before the endpoint becomes active; they are read from its threads.
  TLogProc OnLog = AppLog;
  TLogProc OnLogP = AppLogP;
  TNetBaseRQClientEvent OnClientConnected;
  TNetBaseRQClientEvent OnClientDisconnected;
  TNetBaseRQLogOptions NetBaseRQLogOptions;

  // Silences the endpoint: both log procedures do nothing, log options emptied.
  void DisableLogEvents();

  virtual void NotifyClientConnected(TNetBaseRQ* sender, std::string_view host);
  virtual void NotifyClientDisconnected(TNetBaseRQ* sender, std::string_view host);

  // Logger: the connection-info text shown with this endpoint's lines.
  std::string LogConInfo() const;
  void SetLogConInfo(std::string text);
  // Takes the log procedures, options and connection-info text of another endpoint.
  void CopyLogSettingsFrom(const TNetBaseRQ& other);

  // Level 3 / level 9 log lines through OnLog / OnLogP (nothing when unset).
  void Log(int32_t errNr, std::string_view text) const;
  void LogP(int32_t errNr, std::string_view text) const;
  // "TAG:ClassName message" through OnLogP unless nbloDontLogExceptions is set.
  void LogError(std::string_view tag, const std::exception& e, int32_t errNr) const;
  void LogError(std::string_view tag, std::string_view className, std::string_view message,
                int32_t errNr) const;
  // The system error (errno) of the last exception logged by LogError, 0 when it carried
  // none, and its system text; ClearLastError before a switch that may fail.
  int LastSystemError() const;
  std::string LastSystemErrorText() const;
  void ClearLastError();

 private:
  mutable std::mutex fLogLock;
  mutable int fLastSystemError = 0;
  mutable std::string fLastSystemErrorText;
  std::string fLogConInfo;
};

// (Sender, value before, var value to change to, var may change).
using TRQEventValueChangedW = std::function<void(TNetBaseRQ* sender, uint16_t aValueBefore,
                                                 uint16_t& aValueChangeTo, bool& CanChange)>;

class TNetBasePortRQ : public TNetBaseRQ {
 public:
  uint16_t PortInt() const { return fPort.load(); }
  // May raise what PortChanged raises (ENetCannotChangePortWhenActive); the new value is
  // stored by then.
  void SetPortInt(uint16_t value);
  std::string PortStr() const;
  // Text that is not an integer in 0..65535 sets port 80.
  void SetPortStr(std::string_view text);

  TRQEventValueChangedW OnPortChange;

 protected:
  // Runs after fPort took a new value.
  virtual void PortChanged() {}

  std::atomic<uint16_t> fPort{0};
};

// A server's switch. Servers run on the network loop: switching starts or stops them under
// the switch lock, and waiting for the sessions of a stop happens after it, outside the lock
// (WaitStopped). A caller on the loop (a handler stopping its own server) never waits: a
// session cannot wait for itself. So handlers may ask and switch while their server is being
// stopped from another thread.
class TNetServerBaseRQ : public TNetBasePortRQ {
 public:
  bool Active() { return QueryActive(); }
  // Raises what switching raises.
  void SetActive(bool value) { SetActiveEx(value, true); }
  // True when the server's state equals aValue afterwards.
  bool SetActiveEx(bool aValue, bool aException);
  // Never raises for a failed switch; the server logs the failure.
  bool TrySetActive(bool aValue) { return SetActiveEx(aValue, false); }

 protected:
  virtual void PrepareBindings(bool clear) = 0;
  virtual void ApplyActive(bool value, bool raiseErrors) = 0;
  // Called without the switch lock (from any thread): must be safe on its own.
  virtual bool QueryActive() = 0;
  // Until every session of the stops so far has ended; never called on the loop.
  virtual void WaitStopped() {}
  // The calling thread is one of the loop's the server runs on.
  virtual bool InLoop() const { return false; }

  // Stops the server and, outside the loop, waits for its sessions. Derived destructors
  // call it first, while their members exist.
  void ShutDown();

 private:
  std::recursive_mutex fSwitchLock;
};

class TNetServerBaseRQCnt : public TNetServerBaseRQ {
 public:
  int32_t ClientCount() { return CountClients(); }

 protected:
  virtual int32_t CountClients() = 0;
};

struct TNetIPAddress {
  std::string IP;
  uint16_t Port = 0;
  TIPVersion Version = ipvNone;
};

// Remote and local address of one connection or datagram.
class TNetConnectionInfo {
 public:
  TNetIPAddress fRemoteIP;
  TNetIPAddress fLocalIP;

  void GetIPAddress(TNetIPAddress& destination, TGetIPType aGetIPType) const;
  // Remote IP + ":" + local port (when valid); empty without a remote address.
  std::string GetConInfoServerClient() const;
};

class TNetBaseRQConnectionInfo : public TNetBaseRQ {
 public:
  TNetConnectionInfo& ConnectionInfo() { return fConnectionInfo; }
  const TNetConnectionInfo& ConnectionInfo() const { return fConnectionInfo; }

 protected:
  TNetConnectionInfo fConnectionInfo;
};

// An endpoint with a host address (default port 80).
class TNetBaseIPRQ : public TNetBaseRQ {
 public:
  std::string Host;
  uint16_t HostPort = 80;
};

class TNetBaseIPRQConnectionInfo : public TNetBaseIPRQ {
 public:
  TNetConnectionInfo& ConnectionInfo() { return fConnectionInfo; }
  const TNetConnectionInfo& ConnectionInfo() const { return fConnectionInfo; }

 protected:
  TNetConnectionInfo fConnectionInfo;
};
