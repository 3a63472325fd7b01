// The serial reader on a pseudo-terminal pair: data, a missing port, unplug and plug in.
#include "net/serial_port_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/socat_pty.h"
#include "common/test_support.h"
#include "net/network_loop.h"

namespace {

using namespace std::chrono_literals;

// Fixture for a reader on a socat pseudo-terminal pair. The reader's callbacks can run on another
// thread, so each one updates the shared fields under m and wakes cv for WaitFor.
class SerialPortReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TSocatPtyPair::Available()) GTEST_SKIP() << "socat not installed";
    // The pair is created but not started. Each test calls pair->Start() when the port should
    // exist, so the missing-port test can start the reader first.
    pair = std::make_unique<testsupport::TSocatPtyPair>(dir);
    reader = std::make_unique<TSerialPortReader>(
        loop,
        [this](std::string_view bytes, std::function<void()> done) {
          std::lock_guard lock(m);
          data.append(bytes);
          ++reads;
          cv.notify_all();
          if (holdDone)
            held.push_back(std::move(done));
          else
            done();
        },
        [this](const std::string& text) {
          std::lock_guard lock(m);
          reports.push_back(text);
          cv.notify_all();
        });
    // With 100ms between retries, the 500ms sleep in the missing-port test covers about five
    // failed tries.
    reader->SetRetryInterval(100ms);
  }
  void TearDown() override {
    // The reader is freed before the pty pair, so it stops while its port still exists.
    reader.reset();
    pair.reset();
  }
  // The predicate runs with m held, so it can read data and reports directly but must use
  // CountReportsLocked rather than CountReports. It returns false on timeout.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, done);
  }
  bool WaitForData(const std::string& text) {
    return WaitFor([&] { return data.find(text) != std::string::npos; });
  }
  size_t CountReports(const std::string& part) {
    std::lock_guard lock(m);
    return CountReportsLocked(part);
  }
  size_t CountReportsLocked(const std::string& part) {
    size_t n = 0;
    for (const auto& r : reports)
      if (r.find(part) != std::string::npos) ++n;
    return n;
  }
  TSerialPortOptions Options() {
    TSerialPortOptions o;
    // The reader opens the pair's display end; pair->Write feeds the other end.
    o.Port = pair->DisplayEnd().string();
    return o;
  }

  // Lets the held reads go.
  void ReleaseHeld() {
    // The parked callbacks are taken out under m and run after m is released, so a read that a
    // done may start cannot block on m held here.
    std::vector<std::function<void()>> done;
    {
      std::lock_guard lock(m);
      done.swap(held);
    }
    for (auto& d : done) d();
  }

  testsupport::TTempDir tmp{"tavro_serial"};
  // This is initialized from tmp, which relies on tmp being declared above it.
  const std::filesystem::path dir = tmp.Path();
  TNetworkLoop loop;
  std::unique_ptr<testsupport::TSocatPtyPair> pair;
  std::unique_ptr<TSerialPortReader> reader;
  std::mutex m;
  std::condition_variable cv;
  std::string data;
  int reads = 0;
  // Atomic because the test thread sets it without m while the data callback reads it.
  std::atomic<bool> holdDone{false};
  std::vector<std::function<void()>> held;
  std::vector<std::string> reports;
};

TEST_F(SerialPortReaderTest, ReadsWhatTheRegisterWrites) {
  ASSERT_TRUE(pair->Start());
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
  // The first report after a successful open states the default settings.
  EXPECT_NE(reports[0].find("open, 9600 8N1"), std::string::npos) << reports[0];
  EXPECT_TRUE(reader->PortOpen());
  ASSERT_TRUE(pair->Write("\x1B@HELLO"));
  EXPECT_TRUE(WaitForData("\x1B@HELLO"));
}

TEST_F(SerialPortReaderTest, MissingPortIsReportedOnceAndPickedUpLater) {
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
  std::this_thread::sleep_for(500ms);  // several retries
  // Several failed tries still give a single "cannot open" report.
  EXPECT_EQ(CountReports("cannot open"), 1u);
  EXPECT_NE(reports[0].find("Serial port " + Options().Port + ": cannot open ("), std::string::npos)
      << reports[0];
  EXPECT_FALSE(reader->PortOpen());
  // Plugged in later: picked up by the next try.
  ASSERT_TRUE(pair->Start());
  ASSERT_TRUE(WaitFor([&] { return reader->PortOpen(); }));
  ASSERT_TRUE(pair->Write("LATE"));
  EXPECT_TRUE(WaitForData("LATE"));
}

TEST_F(SerialPortReaderTest, UnplugAndPlugInAgain) {
  ASSERT_TRUE(pair->Start());
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return reader->PortOpen(); }));
  ASSERT_TRUE(pair->Write("ONE"));
  ASSERT_TRUE(WaitForData("ONE"));
  pair->Stop();
  // Unplugging is reported once as "closed". The reader keeps running and retries without a
  // "cannot open" report.
  ASSERT_TRUE(WaitFor([&] { return CountReportsLocked("closed") == 1; }));
  EXPECT_TRUE(reader->Running());
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(CountReports("cannot open"), 0u);  // the outage was reported once, as closed
  ASSERT_TRUE(pair->Start());
  // A second "open, " report means the port was reopened after it came back.
  ASSERT_TRUE(WaitFor([&] { return CountReportsLocked("open, ") == 2; }));
  ASSERT_TRUE(pair->Write("TWO"));
  EXPECT_TRUE(WaitForData("TWO"));
}

TEST_F(SerialPortReaderTest, EmptyPortStartsNothingAndStopIsQuick) {
  // An empty Port is refused at once and starts nothing.
  EXPECT_FALSE(reader->Start(TSerialPortOptions{}));
  EXPECT_FALSE(reader->Running());
  ASSERT_TRUE(reader->Start(Options()));  // missing: retrying
  auto t0 = std::chrono::steady_clock::now();
  // Stop returns within 2s even while the reader waits between retries for a missing port.
  reader->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_FALSE(reader->Running());
}

TEST_F(SerialPortReaderTest, BadSettingsAreReportedNotFatal) {
  ASSERT_TRUE(pair->Start());
  TSerialPortOptions o = Options();
  o.DataBits = 9;  // no such character size
  ASSERT_TRUE(reader->Start(o));
  ASSERT_TRUE(WaitFor([&] { return !reports.empty(); }));
  // A settings error is reported like a missing port, and the reader keeps running.
  EXPECT_NE(reports[0].find("cannot open"), std::string::npos) << reports[0];
  EXPECT_TRUE(reader->Running());
}

// The port is read on only when the last read was taken: what comes meanwhile waits in the
// port and arrives, complete and in order, with the next read.
TEST_F(SerialPortReaderTest, NextReadWaitsForTheLastToBeTaken) {
  ASSERT_TRUE(pair->Start());
  holdDone = true;
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return reader->PortOpen(); }));
  ASSERT_TRUE(pair->Write("FIRST"));
  ASSERT_TRUE(WaitForData("FIRST"));
  ASSERT_TRUE(pair->Write("SECOND"));
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard lock(m);
    // FIRST's done is still held, so SECOND must not have been read yet.
    EXPECT_EQ(data.find("SECOND"), std::string::npos) << data;
  }
  holdDone = false;
  ReleaseHeld();
  ASSERT_TRUE(WaitForData("SECOND"));
  std::lock_guard lock(m);
  // The last 11 characters are FIRST (5) then SECOND (6), so the held bytes came in order with
  // nothing between them.
  EXPECT_EQ(data.substr(data.size() - 11), "FIRSTSECOND");
}

// Stopping while a read waits to be taken (the user-interface thread is busy stopping) is
// prompt; the late completion is harmless, and a new start reads again.
TEST_F(SerialPortReaderTest, StopWhileAReadWaitsToBeTaken) {
  ASSERT_TRUE(pair->Start());
  holdDone = true;
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return reader->PortOpen(); }));
  ASSERT_TRUE(pair->Write("HELD"));
  ASSERT_TRUE(WaitForData("HELD"));
  const auto t0 = std::chrono::steady_clock::now();
  // Stop must be quick even though a read's done has not run.
  reader->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_FALSE(reader->Running());
  EXPECT_FALSE(reader->PortOpen());
  holdDone = false;
  // Running the late done after Stop must do no harm, and a fresh Start must read again.
  ReleaseHeld();
  ASSERT_TRUE(reader->Start(Options()));
  ASSERT_TRUE(WaitFor([&] { return reader->PortOpen(); }));
  ASSERT_TRUE(pair->Write("AGAIN"));
  EXPECT_TRUE(WaitForData("AGAIN"));
}

}  // namespace
