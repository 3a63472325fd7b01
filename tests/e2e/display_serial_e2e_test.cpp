// The real display program reading a pole-display register on a serial line: a pseudo-
// terminal pair from socat stands in for the cable, so it can be pulled and plugged again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/socat_pty.h"
#include "common/test_support.h"
#include "display_process.h"

namespace {

using namespace std::chrono_literals;
using namespace display_e2e;

class DisplaySerialE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TSocatPtyPair::Available()) GTEST_SKIP() << "socat not installed";
  }
  void Configure(const std::string& emulation) {
    proc.WriteSettings("[General]\nLogToFileLevel=9\n[Serial]\nPort=" +
                       cable.DisplayEnd().string() + "\nEmulation=" + emulation + "\n");
  }
  void Start() {
    proc.Start({"-mode=udp", "-port=" + std::to_string(FreeUdpPort()),
                "-discport=" + std::to_string(FreeUdpPort())});
  }
  std::string Output() const {
    std::ifstream in(proc.Dir() / "output.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string OpenReport() const {
    return "Serial port " + cable.DisplayEnd().string() + ": open, 9600 8N1";
  }

  TDisplayProcess proc;
  testsupport::TSocatPtyPair cable{proc.Dir()};
};

TEST_F(DisplaySerialE2E, RegisterLinesReachTheBandAcrossUnplugAndPlugIn) {
  ASSERT_TRUE(cable.Start());
  Configure("auto");
  Start();
  ASSERT_TRUE(proc.WaitForLog(OpenReport(), 20s)) << proc.LogText();

  ASSERT_TRUE(cable.Write("\x0C\x1BQAHELLO\r\x1BQBWORLD\r"));
  EXPECT_TRUE(proc.WaitForLog("Display: HELLO\r\nWORLD", 5s)) << proc.LogText();
  EXPECT_TRUE(proc.WaitForLog("Pole display: the serial input speaks cd5220", 1s));
  // A command cut in two by the line is completed by the next read.
  ASSERT_TRUE(cable.Write("\x1BQAPART"));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(cable.Write("ONE\r"));
  EXPECT_TRUE(proc.WaitForLog("Display: PARTONE\r\nWORLD", 5s)) << proc.LogText();
  // The continuously scrolling upper line moves on screen by itself.
  ASSERT_TRUE(cable.Write("\x1BQDWELCOME\r"));
  EXPECT_TRUE(proc.WaitForLog("Display: " + std::string(19, ' ') + "W\r\nWORLD", 5s));
  // Frames are timed, so a busy machine may skip some: count distinct ones.
  auto frame = [](int step) {  // step 1: the first letter at the right edge
    std::string ring = std::string(20, ' ') + "WELCOME";
    std::string line;
    for (int i = 0; i < 20; ++i) line += ring[(step + i) % ring.size()];
    return "Display: " + line.substr(0, line.find_last_not_of(' ') + 1) + "\r\nWORLD";
  };
  int seen = 0;
  for (auto end = std::chrono::steady_clock::now() + 10s;
       seen < 4 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(200ms);
    seen = 0;
    for (int step = 1; step <= 20; ++step) seen += proc.CountInLog(frame(step)) > 0;
  }
  EXPECT_GE(seen, 4) << proc.LogText();

  // Unplugged: reported, the program goes on.
  cable.Stop();
  EXPECT_TRUE(proc.WaitForLog("Serial port " + cable.DisplayEnd().string() + ": closed (", 5s))
      << proc.LogText();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(proc.Running());
  // Plugged in again: picked up by the next try (every 3 s).
  ASSERT_TRUE(cable.Start());
  auto end = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < end && proc.CountInLog(OpenReport()) < 2)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(proc.CountInLog(OpenReport()), 2u) << proc.LogText();
  // The register goes on where it was: in the CD5220 set the display recognised.
  ASSERT_TRUE(
      cable.Write("\x0C\x1Bl\x01\x02"
                  "BACK"));
  EXPECT_TRUE(proc.WaitForLog("Display: \r\nBACK", 5s)) << proc.LogText();
  EXPECT_NE(Output().find(": closed ("), std::string::npos) << Output();
}

TEST_F(DisplaySerialE2E, MissingPortIsReportedOnceAndPickedUpWhenPluggedIn) {
  Configure("epson");
  Start();
  const std::string cannot = "Serial port " + cable.DisplayEnd().string() + ": cannot open (";
  ASSERT_TRUE(proc.WaitForLog(cannot, 20s)) << proc.LogText();
  std::this_thread::sleep_for(3500ms);  // at least one more try
  EXPECT_EQ(proc.CountInLog(cannot), 1u);
  EXPECT_NE(Output().find(cannot), std::string::npos) << Output();
  ASSERT_TRUE(cable.Start());
  ASSERT_TRUE(proc.WaitForLog(OpenReport(), 10s)) << proc.LogText();
  ASSERT_TRUE(
      cable.Write("\x1F$\x03\x01"
                  "ON\x1FX\x01"));
  EXPECT_TRUE(proc.WaitForLog("Display:   ON\r\n", 5s)) << proc.LogText();
  EXPECT_TRUE(proc.Running());
}

TEST_F(DisplaySerialE2E, EmulatedTextOverTcp) {
  proc.WriteSettings("[General]\nLogToFileLevel=9\n[Settings]\nPoleEmulation=epson\n");
  uint16_t port = FreeTcpPort();
  proc.Start(
      {"-mode=tcp", "-port=" + std::to_string(port), "-discport=" + std::to_string(FreeUdpPort())});
  std::string send = std::string(TAVRO_BUILD_DIR) + "/tavro-send";
  if (!std::filesystem::exists(send)) GTEST_SKIP() << "tavro-send not built";
  int rc = -1;
  std::string out;
  for (int i = 0; i < 50; ++i) {  // the server may still be starting
    out = RunCommand(send + " pole --tcp 127.0.0.1:" + std::to_string(port) +
                         " --emulation epson 'CELKEM' '123.50 Kč' 2>&1",
                     &rc);
    if (rc == 0) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(rc, 0) << out;
  EXPECT_TRUE(proc.WaitForLog("Display: CELKEM\r\n123.50 Kč", 5s)) << proc.LogText();
}

}  // namespace
