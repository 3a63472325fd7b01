#pragma once
// Reads a serial port (a COM port or a USB-serial adapter) on the network loop and hands
// every read on; the next read follows when the last one was taken. A port that is missing or busy
// is reported once and tried again every few seconds; a port that goes away (adapter unplugged) is
// closed, reported and waited for in the same way, so the program never stops because of it.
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

class TNetworkLoop;

class TSerialPortReader {
 public:
  // Called on the loop with the bytes of one read; the port is read on once `done` was
  // called (from any thread), every copy of it dropped, or the reader stops.
  using TDataProc = std::function<void(std::string_view bytes, std::function<void()> done)>;
  // Called on the loop with every report (opened, cannot open, closed).
  using TReportProc = std::function<void(const std::string& text)>;

  TSerialPortReader(TNetworkLoop& loop, TDataProc onData, TReportProc onReport = {});
  ~TSerialPortReader();  // stops
  TSerialPortReader(const TSerialPortReader&) = delete;
  TSerialPortReader& operator=(const TSerialPortReader&) = delete;

  // Starts reading the port on the loop (stopping a running reader first). False, and
  // nothing started, when the port name is empty.
  bool Start(const TSerialPortOptions& options);
  // Closes the port, releases a read waiting for its `done` and, outside the loop, waits
  // until the reader has ended; on the loop it only starts the stop.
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
