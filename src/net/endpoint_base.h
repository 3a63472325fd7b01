#pragma once
// Base of every network endpoint: logging, the port with its change event, the non-raising
// active switch and the client count. The UDP, TCP and HTTP servers derive from these.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "infra/app_log.h"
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

  // Logger: connection-info text and description shown with this endpoint's lines.
  std::string LogConInfo() const;
  void SetLogConInfo(std::string text);
  std::string LogDescription() const;
  void SetLogDescription(std::string text);
  // Sent/received data logging; no data log is configured in this program.
  bool DataLogActive() const { return false; }
  // Takes the log procedures, options and logger description of another endpoint.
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
  std::string fLogDescription;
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

// A server's switch and the end of its threads. Every server stops the same way: the thread
// that stops it joins the server's threads; a thread of the server that stops its own server
// (a handler) cannot join itself, so whatever keeps that thread alive is handed to the base
// and joined by the next switch from another thread, or by ShutDown. A thread of the server
// never waits for a switch that may join it, and Active() takes no switch lock, so handlers
// may ask and switch while their server is being stopped.
class TNetServerBaseRQ : public TNetBasePortRQ {
 public:
  ~TNetServerBaseRQ() override;

  bool Active() { return QueryActive(); }
  // Raises what switching raises.
  void SetActive(bool value) { SetActiveEx(value, true); }
  // True when the server's state equals aValue afterwards. From a thread of the server while
  // another thread stops it: returns at once, true for a stop (it is under way).
  bool SetActiveEx(bool aValue, bool aException);
  // Never raises for a failed switch; the server logs the failure.
  bool TrySetActive(bool aValue) { return SetActiveEx(aValue, false); }

  void DisableNewConnections() { ++fIgnoreNewConnectionThread; }
  void EnableNewConnections();
  bool IgnoreNewConnectionThread() const { return fIgnoreNewConnectionThread.load() > 0; }

  void GetSessions(std::vector<std::string>& strings) { ListSessions(strings); }
  // Each session followed by aSessionSep; empty when there are none.
  std::string GetSessionsStr(std::string_view aSessionSep);

  // A server inside another (the TCP server's listening part): its threads count as threads
  // of the outer one, and the threads it cannot join are kept by the outer one.
  void SetOuterServer(TNetServerBaseRQ* outer) { fOuter = outer; }

  // Marks the calling thread as a thread of `server` while it exists: a thread running the
  // server's handlers or its accept loop. `forThread`: the server's thread this one works
  // for, when a job is handed to the UI thread and that thread waits for it; stopping the
  // server from the job then treats `forThread` as its own thread. Nested scopes are allowed.
  class TWorkerScope {
   public:
    explicit TWorkerScope(const TNetServerBaseRQ& server,
                          std::thread::id forThread = std::this_thread::get_id());
    ~TWorkerScope();
    TWorkerScope(const TWorkerScope&) = delete;
    TWorkerScope& operator=(const TWorkerScope&) = delete;

   private:
    friend class TNetServerBaseRQ;
    const TNetServerBaseRQ* fServer;
    std::thread::id fFor;
    TWorkerScope* fPrevious;
  };

 protected:
  virtual void PrepareBindings(bool clear) = 0;
  virtual void ApplyActive(bool value, bool raiseErrors) = 0;
  // Called without the switch lock (from any thread): must be safe on its own.
  virtual bool QueryActive() = 0;
  // Raises ENetNotSupported "Server GetSessions" unless a server lists its sessions.
  virtual void ListSessions(std::vector<std::string>& strings);

  // Runs `join` (which waits for the thread `thread` and frees what it used) now, or, called
  // in that very thread, keeps it for the next switch from another thread or ShutDown.
  void JoinWorker(std::thread::id thread, std::function<void()> join);
  // Stops the server and joins every thread it still has. Derived destructors call it first,
  // while their members exist; never from a thread of the server.
  void ShutDown();
  // The calling thread is a thread of this server (or of a server inside it), or works
  // for `thread` of it.
  bool IsWorkerThread() const;
  bool WorksFor(std::thread::id thread) const;

  std::atomic<int32_t> fIgnoreNewConnectionThread{0};

 private:
  // Waits for the switch; false when a thread of the server gave up (see SetActiveEx).
  bool EnterSwitch();
  void LeaveSwitch();
  // Threads kept by JoinWorker, joined by the switch (not those of the calling thread).
  void JoinRetired();
  void SetSwitchJoins(bool joins, bool stops);

  std::mutex fSwitchMutex;
  std::condition_variable fSwitchCv;
  std::thread::id fSwitchOwner;
  int fSwitchDepth = 0;       // the switch is re-entrant for its owner
  bool fSwitchJoins = false;  // the owner may be joining this server's threads
  bool fSwitchStops = false;  // ... because it stops the server
  std::mutex fRetiredLock;
  std::vector<std::pair<std::thread::id, std::function<void()>>> fRetired;
  TNetServerBaseRQ* fOuter = nullptr;
};

class TNetServerBaseRQCnt : public TNetServerBaseRQ {
 public:
  int32_t ClientCount() { return CountClients(); }
  int32_t MaxClientsCount() const { return fMaxClientsCount.load(); }
  void SetMaxClientsCount(int32_t value) { StoreMaxClientsCount(value); }

 protected:
  virtual int32_t CountClients() = 0;
  virtual void StoreMaxClientsCount(int32_t value) { fMaxClientsCount = value; }

  std::atomic<int32_t> fMaxClientsCount{-1};  // -1 = no limit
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
