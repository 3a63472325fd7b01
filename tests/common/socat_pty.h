#pragma once
// A pseudo-terminal pair made by socat, standing in for a serial cable: the display opens
// one end (a fixed link name), the test writes to the other. Ending socat pulls the cable;
// starting it again plugs it back in under the same names.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

class TSocatPtyPair {
 public:
  // Links `dir`/display and `dir`/register.
  explicit TSocatPtyPair(std::filesystem::path dir)
      : fDisplay(dir / "display"), fRegister(dir / "register") {}
  ~TSocatPtyPair() { Stop(); }
  TSocatPtyPair(const TSocatPtyPair&) = delete;
  TSocatPtyPair& operator=(const TSocatPtyPair&) = delete;

  static bool Available() { return std::filesystem::exists("/usr/bin/socat"); }

  const std::filesystem::path& DisplayEnd() const { return fDisplay; }
  const std::filesystem::path& RegisterEnd() const { return fRegister; }

  // Starts socat and waits (bounded) until both links exist.
  bool Start() {
    Stop();
    fPid = fork();
    if (fPid == 0) {
      std::string a = "pty,link=" + fDisplay.string() + ",raw,echo=0";
      std::string b = "pty,link=" + fRegister.string() + ",raw,echo=0";
      execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (std::filesystem::exists(fDisplay) && std::filesystem::exists(fRegister)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Ends socat (the links go with it) and waits for it.
  void Stop() {
    if (fRegisterFd >= 0) close(fRegisterFd);
    fRegisterFd = -1;
    if (fPid <= 0) return;
    kill(fPid, SIGTERM);
    // socat has been seen to ignore SIGTERM on a loaded machine: 5 s, then SIGKILL.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 250 && !ended; ++i) {
      ended = waitpid(fPid, &status, WNOHANG) == fPid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      kill(fPid, SIGKILL);
      waitpid(fPid, &status, 0);
    }
    fPid = -1;
    for (int i = 0; i < 100 && std::filesystem::exists(fDisplay); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Writes bytes to the register's end, as the cash register would. The end stays open
  // until Stop: socat ends when the last user of a side closes it.
  bool Write(const std::string& bytes) {
    if (fRegisterFd < 0) fRegisterFd = open(fRegister.c_str(), O_WRONLY | O_NOCTTY);
    if (fRegisterFd < 0) return false;
    return write(fRegisterFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  std::filesystem::path fDisplay;
  std::filesystem::path fRegister;
  pid_t fPid = -1;
  int fRegisterFd = -1;
};

}  // namespace testsupport
