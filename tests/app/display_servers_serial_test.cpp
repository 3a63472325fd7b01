// The serial port beside the network server: reads reach the band on the user-interface
// thread, whatever becomes of the network server, and stopping never waits for a read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/display_controller.h"
#include "app/display_servers.h"
#include "common/socat_pty.h"
#include "common/test_support.h"
#include "fake_display_view.h"
#include "fake_measurer.h"
#include "infra/ui_dispatcher.h"

namespace {

// Each test gets a pseudo-terminal pair from socat, whose display end is set as the pole's serial
// port, and a controller that is built and destroyed on the dispatcher's thread.
class DisplayServersSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without socat there is no pseudo-terminal pair, so the test is skipped rather than failed.
    if (!testsupport::TSocatPtyPair::Available()) GTEST_SKIP() << "socat not installed";
    cable = std::make_unique<testsupport::TSocatPtyPair>(dir);
    ASSERT_TRUE(cable->Start());
    ui.RunSync([this] {
      ctl = std::make_unique<TDisplayController>(view, measurer, messages);
      ctl->Settings().DiscoveryPort = testsupport::FreeUdpPort();
      ctl->Settings().Pole.Serial.Port = cable->DisplayEnd().string();
      ctl->CreateServers(ui, (dir / kSecurityFileName).string());
    });
  }
  void TearDown() override {
    // The controller goes first, on the dispatcher's thread, and only then the pseudo-terminal
    // pair it reads from.
    ui.RunSync([this] { ctl.reset(); });
    cable.reset();
  }
  // Polls the view's text on the dispatcher's thread every 10 ms; the default of 300 steps bounds
  // the wait to about 3 s, and a caller passing 10 gets about 100 ms.
  bool WaitForDisplay(const std::string& text, int steps = 300) {
    for (int i = 0; i < steps; ++i) {
      std::string shown;
      ui.RunSync([&] { shown = view.DisplayText; });
      if (shown == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testsupport::TTempDir tmp{"tavro_servers_serial"};
  const std::filesystem::path dir = tmp.Path();
  std::unique_ptr<testsupport::TSocatPtyPair> cable;
  TThreadUiDispatcher ui;
  TFakeDisplayView view;
  TLinearFakeMeasurer measurer{20.0f, 45.0f, 40.0f};
  TRecordingMessageBox messages;
  std::unique_ptr<TDisplayController> ctl;
};

// The network start fails and reports a message, yet the serial server must still run and deliver
// text to the band.
TEST_F(DisplayServersSerialTest, RunsEvenWhenTheNetworkServerCannotStart) {
  ui.RunSync([this] {
    ctl->Settings().TD_ServerPort = 0;  // refused
    ctl->RestartServer();
  });
  EXPECT_FALSE(messages.Messages.empty());
  bool running = false;
  ui.RunSync([&] { running = ctl->Servers()->SerialRunning(); });
  EXPECT_TRUE(running);
  // The write is repeated because the port may not be open yet: up to 50 rounds, each waiting
  // about 100 ms.
  for (int i = 0; i < 50 && !WaitForDisplay("\r\nSERIAL", 10); ++i)
    cable->Write("\x0C\x1BQBSERIAL\r");  // until the port is open
  EXPECT_TRUE(WaitForDisplay("\r\nSERIAL"));
}

TEST_F(DisplayServersSerialTest, StoppingWhileAReadWaitsDoesNotHang) {
  ui.RunSync([this] {
    ctl->Settings().TD_ServerPort = 0;  // no network server needed
    ctl->RestartServer();
  });
  // The first shown read proves the port open before the stop is tested.
  for (int i = 0; i < 50 && !WaitForDisplay("A\r\n", 10); ++i) cable->Write("\fA");
  ASSERT_TRUE(WaitForDisplay("A\r\n"));
  // The user-interface thread is busy stopping while more reads arrive.
  ui.RunSync([this] {
    cable->Write("\fB");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Called inside RunSync, just after writing "B", so the dispatcher's thread is busy while that
    // read arrives; the test passes only if this call returns.
    ctl->DestroyServers();
  });
  EXPECT_EQ(ctl->Servers(), nullptr);
}

}  // namespace
