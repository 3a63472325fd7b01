#include "net/serial_port_reader.h"

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <thread>

#include "infra/app_log.h"

namespace asio = boost::asio;

namespace {

std::string OptionsText(const TSerialPortOptions& o) {
  const char parity = o.Parity == spOdd ? 'O' : o.Parity == spEven ? 'E' : 'N';
  const char* stop = o.StopBits == ssbTwo ? "2" : o.StopBits == ssbOnePointFive ? "1.5" : "1";
  return std::to_string(o.Baud) + " " + std::to_string(o.DataBits) + parity + stop;
}

void ApplyOptionsOrThrow(asio::serial_port& port, const TSerialPortOptions& o,
                         boost::system::error_code& ec) {
  using base = asio::serial_port_base;
  port.set_option(base::baud_rate(o.Baud), ec);
  if (!ec) port.set_option(base::character_size(o.DataBits), ec);
  if (!ec)
    port.set_option(base::parity(o.Parity == spOdd    ? base::parity::odd
                                 : o.Parity == spEven ? base::parity::even
                                                      : base::parity::none),
                    ec);
  if (!ec)
    port.set_option(base::stop_bits(o.StopBits == ssbTwo            ? base::stop_bits::two
                                    : o.StopBits == ssbOnePointFive ? base::stop_bits::onepointfive
                                                                    : base::stop_bits::one),
                    ec);
  if (!ec) port.set_option(base::flow_control(base::flow_control::none), ec);
}

// Asio raises for values it has no setting for; here that is one more reason the port
// cannot be opened.
void ApplyOptions(asio::serial_port& port, const TSerialPortOptions& o,
                  boost::system::error_code& ec) {
  try {
    ApplyOptionsOrThrow(port, o, ec);
  } catch (const std::exception&) {
    ec = asio::error::invalid_argument;
  }
}

}  // namespace

void ReportSerialToLogAndStderr(const std::string& text) {
  AppLog(nullptr, 0, text);
  std::fprintf(stderr, "TavroDisplay: %s\n", text.c_str());
  std::fflush(stderr);
}

struct TSerialPortReader::TImpl {
  TDataProc OnData;
  TReportProc OnReport;
  std::chrono::milliseconds Retry = kSerialRetryInterval;
  TSerialPortOptions Options;
  std::unique_ptr<asio::io_context> Io;
  std::unique_ptr<asio::serial_port> Port;
  std::unique_ptr<asio::steady_timer> Timer;
  std::thread Thread;
  std::atomic<bool> Open{false};
  bool FailureReported = false;  // reader thread only: one report per outage
  std::array<char, 1024> Buffer{};

  void Report(const std::string& what) {
    std::string text = "Serial port " + Options.Port + ": " + what;
    if (OnReport)
      OnReport(text);
    else
      ReportSerialToLogAndStderr(text);
  }

  void TryOpen() {
    boost::system::error_code ec;
    Port = std::make_unique<asio::serial_port>(*Io);
    Port->open(Options.Port, ec);
    if (!ec) ApplyOptions(*Port, Options, ec);
    if (ec) {
      boost::system::error_code ignored;
      Port->close(ignored);
      if (!FailureReported) {
        FailureReported = true;
        Report("cannot open (" + ec.message() + "), trying again every " +
               std::to_string((Retry.count() + 999) / 1000) + " s");
      }
      ScheduleRetry();
      return;
    }
    FailureReported = false;
    Open = true;
    Report("open, " + OptionsText(Options));
    Read();
  }

  void ScheduleRetry() {
    Timer->expires_after(Retry);
    Timer->async_wait([this](const boost::system::error_code& ec) {
      if (!ec) TryOpen();
    });
  }

  void Read() {
    Port->async_read_some(asio::buffer(Buffer),
                          [this](const boost::system::error_code& ec, size_t n) {
                            if (ec == asio::error::operation_aborted) return;  // stopping
                            if (!ec) {
                              try {
                                if (n > 0) OnData(std::string_view(Buffer.data(), n));
                              } catch (const std::exception& e) {
                                // Bad data must not end the reader; the next read goes on.
                                AppLogException(e, "Serial port " + Options.Port, 0);
                              }
                              Read();
                              return;
                            }
                            // End of file or an I/O error: the adapter went away. Wait for it to
                            // come back.
                            boost::system::error_code ignored;
                            Port->close(ignored);
                            Open = false;
                            Report("closed (" + ec.message() + "), waiting for it to come back");
                            FailureReported = true;
                            ScheduleRetry();
                          });
  }
};

TSerialPortReader::TSerialPortReader(TDataProc onData, TReportProc onReport)
    : fImpl(std::make_unique<TImpl>()) {
  fImpl->OnData = std::move(onData);
  fImpl->OnReport = std::move(onReport);
}

TSerialPortReader::~TSerialPortReader() {
  Stop();
}

bool TSerialPortReader::Start(const TSerialPortOptions& options) {
  Stop();
  if (options.Port.empty()) return false;
  TImpl& d = *fImpl;
  d.Options = options;
  d.FailureReported = false;
  d.Io = std::make_unique<asio::io_context>();
  d.Timer = std::make_unique<asio::steady_timer>(*d.Io);
  asio::post(*d.Io, [&d] { d.TryOpen(); });
  d.Thread = std::thread([&d] {
    try {
      d.Io->run();
    } catch (const std::exception& e) {
      // Only a failing callback can get here; the port is given up until the next start.
      AppLogException(e, "Serial port " + d.Options.Port, 0);
    }
  });
  return true;
}

void TSerialPortReader::Stop() {
  TImpl& d = *fImpl;
  if (!d.Thread.joinable()) return;
  d.Io->stop();
  d.Thread.join();
  boost::system::error_code ignored;
  if (d.Port) d.Port->close(ignored);
  d.Port.reset();
  d.Timer.reset();
  d.Io.reset();
  d.Open = false;
}

bool TSerialPortReader::Running() const {
  return fImpl->Thread.joinable();
}

bool TSerialPortReader::PortOpen() const {
  return fImpl->Open;
}

void TSerialPortReader::SetRetryInterval(std::chrono::milliseconds interval) {
  fImpl->Retry = interval;
}
