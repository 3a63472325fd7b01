#pragma once
// Runs the real display program in a folder of its own: the executable is linked (or copied)
// into a fresh temporary folder, so its Settings/ and Log/ live there, and it runs headless
// (QT_QPA_PLATFORM=offscreen) with detail logging.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include "common/test_support.h"

namespace display_e2e {

// The band's start-up text as the detail log shows it.
inline const std::string kStartupLog = "Display: TAVRO DISPLEJ\r\nČEKÁM NA DATA";

class TDisplayProcess {
 public:
  TDisplayProcess();
  ~TDisplayProcess();  // stops the program and removes the folder
  TDisplayProcess(const TDisplayProcess&) = delete;
  TDisplayProcess& operator=(const TDisplayProcess&) = delete;

  const std::filesystem::path& Dir() const { return fDir; }
  std::filesystem::path SettingsDir() const { return fDir / "Settings"; }
  std::filesystem::path LogFile() const { return fDir / "Log" / "TavroDisplay.log"; }
  std::filesystem::path SettingsFile() const { return SettingsDir() / "TavroDisplay.ini"; }
  // Replaces the settings file (the fixture's own has only detail logging switched on).
  void WriteSettings(const std::string& text) const;
  std::string SettingsText() const;

  // Runs the program on this X display (for example ":92") instead of offscreen.
  void SetXDisplay(const std::string& display) { fXDisplay = display; }
  // Variables ("NAME=value") set for the program over the test's own; a QT_QPA_PLATFORM
  // among them replaces the offscreen platform (for example "wayland").
  void SetEnvironment(const std::vector<std::string>& vars) { fEnvironment = vars; }
  void Start(const std::vector<std::string>& args);
  // Starts and waits (bounded) until the first server start put the start-up text back (it
  // is shown twice then) and the ports named by -port= and -discport= are bound by the
  // program (or the start failed and said so); false when that did not happen in time.
  bool StartAndWaitReady(const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Open-file limit (soft) the program starts with; 0 = the test's own.
  void SetOpenFileLimit(unsigned long limit) { fOpenFileLimit = limit; }
  // What the program wrote to standard output and standard error.
  std::string OutputText() const;
  bool Running();
  pid_t Pid() const { return fPid; }
  void Stop();
  // Sends SIGTERM and waits (bounded) for the exit; the exit status, or -1 when it did not
  // end in time (it is killed then).
  int Terminate(std::chrono::milliseconds timeout);
  // The same with another signal (SIGHUP, SIGINT).
  int Terminate(std::chrono::milliseconds timeout, int signalNumber);
  // Sends a signal and returns at once (false when no program runs).
  bool Signal(int signalNumber);
  // Waits (bounded) for the program to end by itself; its exit status, or -1 when it still
  // runs (it keeps running then).
  int WaitExit(std::chrono::milliseconds timeout);
  // The log as UTF-8 (the file is in Windows-1250).
  std::string LogText() const;
  // Waits (bounded) until the log contains `text`.
  bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout);
  // Number of times `text` occurs in the log.
  size_t CountInLog(const std::string& text) const;

 private:
  std::filesystem::path fDir;
  pid_t fPid = -1;
  unsigned long fOpenFileLimit = 0;
  std::string fXDisplay;
  std::vector<std::string> fEnvironment;
};

using testsupport::FreeTcpPort;
using testsupport::FreeUdpPort;
using testsupport::IniValue;
using testsupport::RunCommand;

}  // namespace display_e2e
