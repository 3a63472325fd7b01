/*
 * Reads a serial port on the shared network loop and hands each chunk to a data callback. Whenever
 * opening fails or the adapter goes away, the port is reopened after a retry interval. Each Start
 * creates a TSerialRun whose coroutine runs on its own strand and owns the port and the retry
 * timer. TImpl keeps the current run and the runs being stopped under one mutex. Stop asks the run
 * to end from any thread and, except on a loop thread, waits until its coroutine has finished.
 */
#include "net/serial_port_reader.h"

#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "infra/log/app_log.h"
#include "net/network_loop.h"
#include "net/stoppable_wait.h"

namespace asio = boost::asio;

namespace {

std::string OptionsText(const TSerialPortOptions& o) {
  // Example: 9600 baud, 8 data bits, even parity and one stop bit give "9600 8E1".
  const char parity = o.Parity == spOdd ? 'O' : o.Parity == spEven ? 'E' : 'N';
  const char* stop = o.StopBits == ssbTwo ? "2" : o.StopBits == ssbOnePointFive ? "1.5" : "1";
  return std::to_string(o.Baud) + " " + std::to_string(o.DataBits) + parity + stop;
}

void ApplyOptionsOrThrow(asio::serial_port& port, const TSerialPortOptions& o,
                         boost::system::error_code& ec) {
  using base = asio::serial_port_base;
  port.set_option(base::baud_rate(o.Baud), ec);
  // Each setting is tried only while the previous ones succeeded, so ec holds the first failure.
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
    // The exception text is dropped; TryOpen reports the failure with the invalid-argument
    // message.
    ec = asio::error::invalid_argument;
  }
}

}  // namespace

// Used when no report callback is given, so outages appear both in the app log and on stderr.
void ReportSerialToLogAndStderr(const std::string& text) {
  AppLog(nullptr, 0, text);
  std::fprintf(stderr, "TavroDisplay: %s\n", text.c_str());
  std::fflush(stderr);
}

namespace {

// One run of the reader, from Start to Stop: the port, its retry timer and the coroutine
// that reads. Kept alive by the coroutine until it has ended.
class TSerialRun : public std::enable_shared_from_this<TSerialRun> {
 public:
  TSerialRun(TNetworkLoop& loop, const TSerialPortOptions& options, std::chrono::milliseconds retry,
             const TSerialPortReader::TDataProc& onData,
             const TSerialPortReader::TReportProc& onReport, std::atomic<bool>& open)
      : fOptions(options),
        fRetry(retry),
        fOnData(onData),
        fOnReport(onReport),
        fOpen(open),
        fStrand(asio::make_strand(loop.Context().get_executor())),
        fPort(fStrand),
        fTimer(fStrand) {}

  void Start() {
    // The completion handler holds a shared pointer, so the run lives until its coroutine ends,
    // whatever the reader still holds.
    auto self = shared_from_this();
    asio::co_spawn(fStrand, Run(), [self](const std::exception_ptr& e) {
      if (e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          // Only a failing report can get here; the port is given up until the next start.
          AppLogException(ex, "Serial port " + self->fOptions.Port, 0);
        } catch (...) {
          AppLog(nullptr, 0, "Serial port " + self->fOptions.Port + ": unknown error");
        }
      }
      // Reached after a normal end and after an exception alike, so WaitEnded always returns once
      // the coroutine is done.
      self->MarkEnded();
    });
  }

  // Any thread, never waits.
  void RequestStop() {
    // fStop is set before the wake-ups, so the coroutine sees it when a pending read or timer wait
    // completes.
    fStop = true;
    // Stops fWait, which Deliver awaits, so the coroutine is not left waiting on the data
    // callback.
    fWait.Stop();
    if (fStrand.running_in_this_thread()) {
      Close();
      return;
    }
    asio::post(fStrand, [self = shared_from_this()] { self->Close(); });
  }

  void WaitEnded() {
    std::unique_lock lock(fEndLock);
    // Blocks until MarkEnded signals that the coroutine has finished.
    fEndCv.wait(lock, [this] { return fEnded; });
  }
  bool Ended() {
    std::lock_guard lock(fEndLock);
    return fEnded;
  }

 private:
  void Report(const std::string& what) {
    std::string text = "Serial port " + fOptions.Port + ": " + what;
    if (fOnReport)
      fOnReport(text);
    else
      ReportSerialToLogAndStderr(text);
  }

  void Close() {
    boost::system::error_code ignored;
    // Closing aborts a pending async_read_some and cancel ends a pending timer wait; either
    // resumes Run, whose fStop test then exits.
    fPort.close(ignored);
    fTimer.cancel();
  }

  void MarkEnded() {
    {
      std::lock_guard lock(fEndLock);
      fEnded = true;
    }
    fEndCv.notify_all();
  }

  bool TryOpen() {
    boost::system::error_code ec;
    fPort.open(fOptions.Port, ec);
    if (!ec) ApplyOptions(fPort, fOptions, ec);
    if (ec) {
      boost::system::error_code ignored;
      fPort.close(ignored);
      // Only the first failure of an outage is reported; a later success resets the flag.
      if (!fFailureReported) {
        fFailureReported = true;
        // Rounds the retry up to whole seconds: 1500 ms shows as 2 s, and 0 ms as 0 s.
        Report("cannot open (" + ec.message() + "), trying again every " +
               std::to_string((fRetry.count() + 999) / 1000) + " s");
      }
      return false;
    }
    fFailureReported = false;
    fOpen = true;
    Report("open, " + OptionsText(fOptions));
    return true;
  }

  asio::awaitable<void> Run() {
    std::array<char, 1024> buffer{};
    while (!fStop) {
      // Opening is retried at the top of the loop, so a closed port is reopened after each timer
      // wait; a cancelled wait still reaches the fStop test.
      if (!fPort.is_open() && !TryOpen()) {
        fTimer.expires_after(fRetry);
        co_await fTimer.async_wait(asio::as_tuple(asio::use_awaitable));
        continue;
      }
      auto [ec, n] =
          co_await fPort.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
      // After a stop the port was closed under the read, so its error is not reported as an
      // outage.
      if (fStop) break;
      if (!ec) {
        // Zero-byte reads are skipped; Deliver awaits the callback's completion before the next
        // read, so chunks are handed over one at a time and in order.
        if (n > 0) co_await Deliver(std::string_view(buffer.data(), n));
        continue;
      }
      // End of file or an I/O error: the adapter went away. Wait for it to come back.
      boost::system::error_code ignored;
      fPort.close(ignored);
      fOpen = false;
      Report("closed (" + ec.message() + "), waiting for it to come back");
      fFailureReported = true;
      fTimer.expires_after(fRetry);
      co_await fTimer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    // Closes the port and clears the flag on every exit, including when Stop ends a retry wait.
    boost::system::error_code ignored;
    fPort.close(ignored);
    fOpen = false;
  }

  asio::awaitable<void> Deliver(std::string_view bytes) {
    // Named, not a temporary of the co_await statement: g++ 12 destroys those twice.
    std::function<void(std::function<void(bool)>)> hand = [&](std::function<void(bool)> complete) {
      try {
        // bytes points into Run's buffer, which the next read reuses, so the callback must copy
        // what it keeps before calling the completion.
        fOnData(bytes, [complete] { complete(true); });
      } catch (const std::exception& e) {
        // Bad data must not end the reader; the next read goes on.
        AppLogException(e, "Serial port " + fOptions.Port, 0);
        complete(true);
      }
    };
    auto taken = fWait.Await<bool>(std::move(hand));
    co_await std::move(taken);
  }

  const TSerialPortOptions fOptions;
  const std::chrono::milliseconds fRetry;
  const TSerialPortReader::TDataProc& fOnData;
  const TSerialPortReader::TReportProc& fOnReport;
  std::atomic<bool>& fOpen;
  // See TUdpListener::TStrand.
  asio::strand<asio::io_context::executor_type> fStrand;
  asio::serial_port fPort;
  asio::steady_timer fTimer;
  TStoppableWait fWait;
  std::atomic<bool> fStop{false};
  bool fFailureReported = false;  // the coroutine only: one report per outage
  std::mutex fEndLock;
  std::condition_variable fEndCv;
  bool fEnded = false;
};

}  // namespace

struct TSerialPortReader::TImpl {
  explicit TImpl(TNetworkLoop& loop) : Loop(loop) {}
  TNetworkLoop& Loop;
  TDataProc OnData;
  TReportProc OnReport;
  // Read at each Start, so a new interval applies only to the next run.
  std::atomic<std::chrono::milliseconds::rep> RetryMs{kSerialRetryInterval.count()};
  std::atomic<bool> Open{false};
  std::mutex Lock;
  std::shared_ptr<TSerialRun> Current;
  // Runs stopped from the loop, not yet waited for.
  std::vector<std::shared_ptr<TSerialRun>> Stopping;

  void WaitStopped() {
    // A loop thread cannot wait here, because the coroutine being waited for may need that thread
    // to run.
    if (Loop.InLoopThread()) return;
    std::vector<std::shared_ptr<TSerialRun>> stopping;
    {
      std::lock_guard lock(Lock);
      stopping = Stopping;
    }
    for (auto& r : stopping) r->WaitEnded();
    std::lock_guard lock(Lock);
    // Only runs that have ended are removed, so a run left by a stop on a loop thread is waited
    // for by a later Stop.
    std::erase_if(Stopping, [](const std::shared_ptr<TSerialRun>& r) { return r->Ended(); });
  }
};

TSerialPortReader::TSerialPortReader(TNetworkLoop& loop, TDataProc onData, TReportProc onReport)
    : fImpl(std::make_unique<TImpl>(loop)) {
  fImpl->OnData = std::move(onData);
  fImpl->OnReport = std::move(onReport);
}

TSerialPortReader::~TSerialPortReader() {
  Stop();
}

bool TSerialPortReader::Start(const TSerialPortOptions& options) {
  // Any previous run is stopped first, so at most one run is current; an empty port name leaves
  // the reader stopped.
  Stop();
  if (options.Port.empty()) return false;
  TImpl& d = *fImpl;
  auto run = std::make_shared<TSerialRun>(
      d.Loop, options, std::chrono::milliseconds(d.RetryMs.load()), d.OnData, d.OnReport, d.Open);
  {
    std::lock_guard lock(d.Lock);
    d.Current = run;
  }
  run->Start();
  return true;
}

void TSerialPortReader::Stop() {
  TImpl& d = *fImpl;
  std::shared_ptr<TSerialRun> run;
  {
    std::lock_guard lock(d.Lock);
    run.swap(d.Current);
    if (run) d.Stopping.push_back(run);
  }
  if (run) run->RequestStop();
  d.WaitStopped();
  // On a loop thread the run may still be ending, and it clears the flag itself on exit.
  if (!d.Loop.InLoopThread()) d.Open = false;
}

bool TSerialPortReader::Running() const {
  std::lock_guard lock(fImpl->Lock);
  return fImpl->Current != nullptr;
}

bool TSerialPortReader::PortOpen() const {
  return fImpl->Open;
}

void TSerialPortReader::SetRetryInterval(std::chrono::milliseconds interval) {
  fImpl->RetryMs = interval.count();
}
