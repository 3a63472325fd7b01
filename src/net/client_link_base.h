#pragma once
// Base of every connection object: counted reads and writes with numbered errors, the
// connected test and the wait for data. The TCP server's link implements the socket steps.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "net/endpoint_base.h"

class TNetClientBaseCommonRQ;
using TNetNotifyEvent = std::function<void(TNetClientBaseCommonRQ* sender)>;

class TNetClientBaseCommonRQ : public TNetBaseIPRQConnectionInfo {
 public:
  TNetNotifyEvent OnClose;
  TNetClientReadOpts ncrdo_clientdefault{ncroReadOnlyAvailable, ncroDontClearDataBefore};
  TNetClientBaseOpts NetClientBaseOpts;

  int32_t ReadTimeoutClient() const { return fReadTimeoutClient; }
  void SetReadTimeoutClient(int32_t ms);
  int32_t WritePacketMaxSize = -1;      // -1: one write for the whole range
  int32_t WritePacketBetweenDelay = 0;  // ms after each piece while more follow

  bool Connected() { return QueryConnected(); }
  int64_t AvailableToRead() { return QueryAvailable(); }
  std::chrono::system_clock::time_point LastReadDateTime() const { return fLastReadDateTime; }

  // One read step; never raises. errNr: 0 ok, 138 not connected, 139 general, 140 raised.
  bool ReadBytesRaw(int64_t count, TBytes& data, int64_t& readCount, int32_t& errNr,
                    TNetClientReadOpts opts, int32_t timeout);
  // Reads exactly count bytes within timeout ms (negative: no deadline to speak of).
  bool ReadBytesEx(int64_t count, TBytes& data, int64_t& readCount, int32_t& errNr,
                   int32_t timeout);
  bool ReadBytes(int64_t count, TBytes& data) { return ReadBytes(count, data, fReadTimeoutClient); }
  bool ReadBytes(int64_t count, TBytes& data, int32_t timeout);
  // As ReadBytesEx; the bytes are taken as single-byte (Windows-1250) text, given as UTF-8.
  bool ReadStrRBEx(int64_t count, std::string& text, int64_t& readCount, int32_t& errNr,
                   int32_t timeout);
  std::string ReadStrRB(int64_t count, int32_t timeout);
  // What is available now, as single-byte text given as UTF-8.
  std::string ReadAvailableRB();
  // Everything available now; empty at once when nothing is.
  TBytes ReadAvailableBytes();
  bool ReadByteEx(uint8_t& value, int32_t& errNr, int32_t timeout);
  uint8_t ReadByte(uint8_t defaultValue);
  // 1 when data ends with wanted; -4 on timeout; -1 when the link is not connected.
  int ReadDataWaitFor(std::string_view wanted, TBytes& data, int32_t timeout);
  void Flush();

  // length < 0: to the end of data. errText gets the error's text.
  bool WriteBytes(const TBytes& data, std::string& errText, int64_t length = -1,
                  int64_t offset = 0);
  bool WriteStr(std::string_view text, std::string& errText);    // UTF-8 bytes
  bool WriteStrRB(std::string_view text, std::string& errText);  // as Windows-1250 bytes
  bool IsSendBufferEmpty(bool& timedOut) {
    timedOut = false;
    return QuerySendBufferEmpty();
  }

  void NotifyClientDisconnected(TNetBaseRQ* sender, std::string_view host) override;

 protected:
  virtual bool QueryConnected() = 0;
  virtual bool QuerySendBufferEmpty() { return true; }
  virtual int64_t QueryAvailable() { return 0; }
  virtual bool WriteRaw(const TBytes& data, int64_t length, int64_t offset) = 0;
  // timeout < 0: ReadTimeoutClient. count < 0: everything buffered. Appends to data.
  virtual bool ReadRaw(int64_t count, TBytes& data, int32_t timeout, int32_t& errNr,
                       int64_t& readCount) = 0;
  virtual void RefreshConnectionInfo() = 0;
  virtual void ReadTimeoutChanged(int32_t /*value*/) {}

  int32_t fReadTimeoutClient = -1;
  bool fCanCallOnClose = true;
  std::atomic<bool> fReadingReadRaw{false};
  std::chrono::system_clock::time_point fLastReadDateTime{};
  std::atomic<int64_t> fLastReadTick{0};  // steady ms of the last read that returned bytes
};

class TNetClientBaseCommonRQEx : public TNetClientBaseCommonRQ {
 public:
  TCheckForDataOnSourceRes CheckForDataOnSourceRQ(int32_t timeout) {
    return WaitForDataOnSource(timeout);
  }
  // At once when bytes are buffered; otherwise waits up to ATimeout ms for some.
  TCheckAvailableOrCheckDataOnSource CheckAvailableOrCheckDataOnSource(int32_t ATimeout);

 protected:
  virtual TCheckForDataOnSourceRes WaitForDataOnSource(int32_t timeout) = 0;
};

// Server side of one TCP connection; lives for one pass of its connection thread.
class TTcpServerClientBaseLinkRQ : public TNetClientBaseCommonRQEx {
 public:
  TTcpServerClientBaseLinkRQ();

  uint32_t ThisThreadID() const { return fThisThreadID; }
  std::string ThisThreadIDStr() const { return std::to_string(fThisThreadID); }
  bool ServerWasDestroyed() const { return fServerWasDestroyed; }
  bool IsOwnThread() const { return std::this_thread::get_id() == fThisThread; }

  bool GetConnectedEx(TGetConnectedExOpts options);
  void Terminate();
  bool Terminated() { return !Connected(); }

  // Counted reads with explicit flags (see ReadBytesRaw).
  bool ReadData(int64_t count, TBytes& data, bool onlyAvailable, bool clearBefore, int32_t& errNr,
                int64_t& readCount);
  // Polls (1 ms) until count bytes were read or timeout ms passed.
  bool ReadDataEx(int64_t count, TBytes& data, int32_t timeout, int32_t& errNr,
                  bool logReaded = false);

 protected:
  virtual bool LinkValid(bool checkConnection) = 0;
  // Bytes ready to read; touches the socket only from the link's own thread or forcePoll.
  virtual int64_t SourceAvailable(bool forcePoll) = 0;
  virtual bool QueryConnectedEx(TGetConnectedExOpts options) = 0;
  virtual void CloseLink() = 0;

  bool QueryConnected() override { return GetConnectedEx({}); }
  int64_t QueryAvailable() override { return LinkValid(true) ? SourceAvailable(false) : 0; }

  std::thread::id fThisThread;
  uint32_t fThisThreadID = 0;
  bool fServerWasDestroyed = false;
};

// Current steady clock in ms (64 bit).
int64_t NetTickCount64();
