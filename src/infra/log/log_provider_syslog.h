#pragma once
// Syslog output: every written message goes out as one RFC 5424 UDP datagram. Shares the
// file providers' level (it is a file-kind provider). After a failed send it stays silent
// for 60 seconds so an unreachable receiver costs at most one failed attempt a minute.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "infra/log/log_provider.h"

enum TSysLogOption : uint32_t { sloFullText = 1u << 0, sloDeltaPrefix = 1u << 1 };
using TSysLogOptions = uint32_t;

enum TSysLogEncoding { sleUnknown, sleOSDefault, sleUTF8, sleCP1250, sleUnicode, sle8bit };

enum TSysLogProtocol { spRFC3164, spRFC5424 };

struct TSysLogMsgRQ {
  TSysLogProtocol Protocol = spRFC5424;
  int Facility = 1;
  int Severity = 6;
  std::string HostName;
  std::string AppName;
  std::string ProcID;
  std::string MsgID;
  std::string Content;
  TLogTime TimeStamp{};
  bool TimeIsUTC = false;
  bool UseUTCFor5424 = true;
  size_t MaxBytes = 0;

  // "<PRI>1 2025-12-23T13:30:05Z - app pid - - content" (UTF-8, not yet encoded).
  std::string BuildText() const;
};

// Text -> datagram bytes for an encoding (no byte order mark).
std::string EncodeSysLogText(const std::string& utf8, TSysLogEncoding encoding);

class TLogProviderSysLog : public TLogProviderBase {
 public:
  static constexpr int64_t kPauseAfterFailureMs = 60000;
  static constexpr uint16_t kDefaultPort = 514;

  TLogProviderSysLog();
  ~TLogProviderSysLog() override;

  // "host", "host:port", "[v6]:port"; empty host = loopback, no port = 514.
  void SetHostAddress(const std::string& value);
  std::string Host() const;
  uint16_t Port() const;
  void SetOptions(TSysLogOptions opts) { fSysLogOptions = opts; }
  TSysLogOptions Options() const { return fSysLogOptions; }
  void SetEncoding(TSysLogEncoding enc) { fSysLogEncoding = enc; }
  TSysLogEncoding Encoding() const { return fSysLogEncoding; }
  void SetAppName(const std::string& name);
  // Monotonic tick for the pause (tests).
  void SetTickSource(TLogTickFn tick);
  // Replaces the UDP send (tests); returns false on failure.
  using TSendFn = std::function<bool(const std::string& host, uint16_t port, const std::string&)>;
  void SetSendFunction(TSendFn send);
  bool IsPaused() const;

  void WriteLog(const TLogData& data, TLogDataRT& rt) override;

 private:
  struct TSocket;
  bool SendDatagram(const std::string& bytes);
  int64_t Tick() const;

  mutable std::mutex fSendLock;
  std::string RT_Host = "127.0.0.1";
  uint16_t RT_Port = kDefaultPort;
  std::atomic<TSysLogOptions> fSysLogOptions{0};
  std::atomic<TSysLogEncoding> fSysLogEncoding{sleOSDefault};
  std::string fAppName;
  int fProcessId = 0;
  std::atomic<int64_t> fDisabledUntil{INT64_MIN};
  std::atomic<bool> fResolved{false};  // the target address is known
  TLogTickFn fTick;
  TSendFn fSend;
  std::unique_ptr<TSocket> fSocket;
};
