#pragma once
// Reads a serial port (a COM port or a USB-serial adapter) in a thread of its own and hands
// every read on. A port that is missing or busy is reported once and tried again every few
// seconds; a port that goes away (adapter unplugged) is closed, reported and waited for in
// the same way, so the program never stops because of it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

enum TSerialParity : uint8_t { spNone, spOdd, spEven };
enum TSerialStopBits : uint8_t { ssbOne, ssbOnePointFive, ssbTwo };

struct TSerialPortOptions {
  std::string Port;  // "/dev/ttyUSB0", "COM3"; empty = no serial input
  unsigned Baud = 9600;
  unsigned DataBits = 8;  // 5..8
  TSerialParity Parity = spNone;
  TSerialStopBits StopBits = ssbOne;
  bool operator==(const TSerialPortOptions&) const = default;
};

inline constexpr std::chrono::milliseconds kSerialRetryInterval{3000};

class TSerialPortReader {
 public:
  // Called in the reader's thread with the bytes of one read.
  using TDataProc = std::function<void(std::string_view bytes)>;
  // Called in the reader's thread with every report (opened, cannot open, closed).
  using TReportProc = std::function<void(const std::string& text)>;

  explicit TSerialPortReader(TDataProc onData, TReportProc onReport = {});
  ~TSerialPortReader();  // stops
  TSerialPortReader(const TSerialPortReader&) = delete;
  TSerialPortReader& operator=(const TSerialPortReader&) = delete;

  // Starts the reader thread on the port (stopping a running one first). False, and nothing
  // started, when the port name is empty.
  bool Start(const TSerialPortOptions& options);
  // Stops and joins the thread. The data callback must not wait for the caller's thread at
  // that moment (abort such waits first).
  void Stop();
  bool Running() const;
  // True while the port is open.
  bool PortOpen() const;
  void SetRetryInterval(std::chrono::milliseconds interval);

  struct TImpl;

 private:
  std::unique_ptr<TImpl> fImpl;
};

// "Serial port <port>: <text>" reports go to the log and, for failures, to stderr.
void ReportSerialToLogAndStderr(const std::string& text);
