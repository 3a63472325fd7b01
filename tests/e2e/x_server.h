#pragma once
// A virtual X server (Xvfb) for end-to-end tests that need real X events and real window
// stacking; the offscreen platform never blocks and stacks nothing.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/test_support.h"

namespace display_e2e {

// A virtual X server on the first free display number, stopped with the object.
class TXvfb {
 public:
  // `screen`: WIDTHxHEIGHTxDEPTH of screen 0.
  explicit TXvfb(const std::string& screen = "1024x768x24") {
    std::string out = (std::filesystem::temp_directory_path() /
                       ("tavro_xvfb_" + std::to_string(getpid()) + ".txt"))
                          .string();
    std::string pidText =
        testsupport::RunCommand("Xvfb -displayfd 1 -screen 0 " + screen + " -nolisten tcp > " +
                                out + " 2>/dev/null & echo $!");
    fPid = std::atoi(pidText.c_str());
    for (int i = 0; i < 100 && Display.empty(); ++i) {  // up to 10 s
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::ifstream in(out);
      std::string n;
      if (std::getline(in, n) && !n.empty()) Display = ":" + n;
    }
    std::filesystem::remove(out);
  }
  ~TXvfb() {
    if (fPid > 0) kill(fPid, SIGTERM);
  }
  // Runs xdotool on this display; its output.
  std::string Xdo(const std::string& args) const {
    return testsupport::RunCommand("DISPLAY=" + Display + " xdotool " + args + " 2>/dev/null");
  }
  void Click(int x, int y) const {
    Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  void Keys(const std::string& keys) const {
    Xdo("key --delay 120 " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::string Display;

 private:
  int fPid = -1;
};

}  // namespace display_e2e
