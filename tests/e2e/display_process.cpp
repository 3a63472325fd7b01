/*
 * Runs the display program as a child process in a temporary folder of its own and lets a test
 * watch and end it. The constructor prepares the folder, its executable and a settings file. Start
 * then spawns the program there with a chosen environment, with standard output and standard error
 * sent to output.txt. Readiness and log checks poll the log file. Running, WaitExit, Terminate and
 * Stop reap the child and set fPid to -1, which every later call checks before it sends a signal
 * or waits.
 */
#include "display_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "infra/text/code_page.h"

extern char** environ;

namespace fs = std::filesystem;

namespace display_e2e {

TDisplayProcess::TDisplayProcess() {
  // Below the build folder, so that the executable can be hard-linked rather than copied.
  std::random_device rd;
  // The pid and a random number keep folders apart, both across test processes running side by
  // side and across fixtures within one process.
  fDir = fs::path(TAVRO_BUILD_DIR) / "e2e_tmp" /
         ("run_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
  fs::create_directories(fDir / "Settings");
  fs::path exe = fs::path(TAVRO_BUILD_DIR) / "TavroDisplay";
  std::error_code ec;
  // A hard link fails across file systems; the error is ignored and the file is copied instead,
  // and that copy throws if it also fails.
  fs::create_hard_link(exe, fDir / "TavroDisplay", ec);
  if (ec) fs::copy_file(exe, fDir / "TavroDisplay");
  // This must come after create_directories, because the settings file lives inside Settings/.
  WriteSettings("[General]\nLogToFileLevel=9\n");
}

TDisplayProcess::~TDisplayProcess() {
  // The child is stopped and reaped before its folder is removed; the error_code overload keeps
  // remove_all from throwing out of the destructor.
  Stop();
  std::error_code ec;
  fs::remove_all(fDir, ec);
}

void TDisplayProcess::WriteSettings(const std::string& text) const {
  std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << text;
}

std::string TDisplayProcess::SettingsText() const {
  std::ifstream in(SettingsFile(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TDisplayProcess::Start(const std::vector<std::string>& args) {
  std::string exe = (fDir / "TavroDisplay").string();
  std::vector<std::string> argStore{exe};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers point into argStore and envStore, so both vectors must outlive the posix_spawn
  // call.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto setByTest = [this](const std::string& v) {
    // The name keeps its '=', so "DISPLAY=" matches DISPLAY but not DISPLAYX. An entry without '='
    // gives an empty name, which prefixes every string.
    const std::string name = v.substr(0, v.find('=') + 1);
    for (const std::string& own : fEnvironment)
      if (own.rfind(name, 0) == 0) return true;
    return false;
  };
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // The inherited platform is always dropped; exactly one is chosen below.
    if (v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
    if (!fXDisplay.empty() && v.rfind("DISPLAY=", 0) == 0) continue;
    if (setByTest(v)) continue;
    envStore.push_back(v);
  }
  // Precedence: the test's own QT_QPA_PLATFORM first, then xcb when an X display is set, otherwise
  // offscreen.
  if (setByTest("QT_QPA_PLATFORM=")) {
    // the test's own platform follows
  } else if (fXDisplay.empty()) {
    envStore.push_back("QT_QPA_PLATFORM=offscreen");
  } else {
    envStore.push_back("QT_QPA_PLATFORM=xcb");
    envStore.push_back("DISPLAY=" + fXDisplay);
  }
  // Inherited variables of the same names were skipped above, so the test's values are the only
  // ones passed.
  envStore.insert(envStore.end(), fEnvironment.begin(), fEnvironment.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = (fDir / "output.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in order: fd 1 is opened on output.txt first, and fd 2 then becomes a duplicate of
  // it, so both streams land in one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Relative paths used by the program then resolve inside fDir.
  posix_spawn_file_actions_addchdir_np(&actions, fDir.c_str());
  // The child inherits the limit; the test's own comes back right after the spawn.
  struct rlimit own {};
  // The limit belongs to the whole process, so it is lowered only around the spawn and restored
  // right after it.
  getrlimit(RLIMIT_NOFILE, &own);
  if (fOpenFileLimit != 0) {
    struct rlimit lower = own;
    lower.rlim_cur = fOpenFileLimit;
    setrlimit(RLIMIT_NOFILE, &lower);
  }
  int rc = posix_spawn(&fPid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  if (fOpenFileLimit != 0) setrlimit(RLIMIT_NOFILE, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    fPid = -1;
    throw std::runtime_error("cannot start " + exe);
  }
}

namespace {

// The value of `-name=` among the arguments as a port, or 0.
uint16_t PortArgument(const std::vector<std::string>& args, const std::string& name) {
  const std::string prefix = "-" + name + "=";
  for (const auto& a : args)
    if (a.rfind(prefix, 0) == 0) return static_cast<uint16_t>(std::atoi(a.c_str() + prefix.size()));
  return 0;
}

// Socket inodes the process holds.
std::set<std::string> SocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ec;
  // If the process is gone, the error_code leaves the set empty instead of throwing.
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = fs::read_symlink(e.path(), ec).string();
    // For "socket:[12345]", the prefix is 8 characters and one more is the closing ']', which
    // leaves "12345".
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// Whether one of `inodes` is bound to `port` (TCP: listening) in the /proc/net tables.
bool BoundTo(const std::set<std::string>& inodes, uint16_t port) {
  for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
    const bool tcp = table[0] == 't';
    std::ifstream in(std::string("/proc/net/") + table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >>
          inode;
      const auto colon = local.rfind(':');
      if (colon == std::string::npos) continue;
      // The local address is hex "addr:port", so "0100007F:1F90" gives port 8080.
      if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
      // 0A is the TCP LISTEN state; UDP rows have no listening state, so any bound row counts.
      if (tcp && state != "0A") continue;
      if (inodes.count(inode)) return true;
    }
  }
  return false;
}

}  // namespace

bool TDisplayProcess::StartAndWaitReady(const std::vector<std::string>& args,
                                        std::chrono::milliseconds timeout) {
  Start(args);
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The start-up text appears once at launch and again before the server starts, hence the count
  // of two.
  while (std::chrono::steady_clock::now() < end && CountInLog(kStartupLog) < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (CountInLog(kStartupLog) < 2) return false;
  // The start-up text is shown again just before the server starts: wait until its port (and
  // the discovery port, opened after it) are really bound, or a quick first send is refused;
  // a start that failed is ready once it has said why.
  std::vector<uint16_t> ports;
  for (const char* name : {"port", "discport"})
    if (uint16_t p = PortArgument(args, name)) ports.push_back(p);
  // If no port was given, all stays true and the first pass returns.
  while (std::chrono::steady_clock::now() < end && Running()) {
    if (CountInLog("Nelze aktivovat") > 0) return true;  // the start failed and said so
    const auto inodes = SocketInodes(fPid);
    bool all = true;
    for (uint16_t p : ports) all = all && BoundTo(inodes, p);
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool TDisplayProcess::Running() {
  if (fPid <= 0) return false;
  int status = 0;
  // WNOHANG returns 0 while the child runs; an error return (-1) is also treated as still running.
  if (waitpid(fPid, &status, WNOHANG) == fPid) {
    fPid = -1;
    return false;
  }
  return true;
}

void TDisplayProcess::Stop() {
  if (fPid <= 0) return;
  kill(fPid, SIGTERM);
  // 100 tries at 50 ms each.
  for (int i = 0; i < 100; ++i) {  // up to 5 s
    if (!Running()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(fPid, SIGKILL);
  // After SIGKILL a blocking wait is used, so the child is always reaped.
  waitpid(fPid, nullptr, 0);
  fPid = -1;
}

int TDisplayProcess::Terminate(std::chrono::milliseconds timeout) {
  return Terminate(timeout, SIGTERM);
}

bool TDisplayProcess::Signal(int signalNumber) {
  return fPid > 0 && kill(fPid, signalNumber) == 0;
}

int TDisplayProcess::WaitExit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (fPid > 0 && std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(fPid, &status, WNOHANG) == fPid) {
      fPid = -1;
      // Death by a signal also gives -1, the same value as a timeout.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int TDisplayProcess::Terminate(std::chrono::milliseconds timeout, int signalNumber) {
  if (fPid <= 0) return -1;
  kill(fPid, signalNumber);
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(fPid, &status, WNOHANG) == fPid) {
      fPid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout, Stop sends SIGTERM, then SIGKILL after 5 s.
  Stop();
  return -1;
}

std::string TDisplayProcess::OutputText() const {
  std::ifstream in(fDir / "output.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TDisplayProcess::LogText() const {
  std::ifstream in(LogFile(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return Cp1250ToUtf8(ss.str());
}

bool TDisplayProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (LogText().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

size_t TDisplayProcess::CountInLog(const std::string& text) const {
  std::string log = LogText();
  size_t n = 0;
  // Searching again from pos + 1 counts overlapping matches, so "aa" in "aaa" counts 2.
  for (size_t pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1)) ++n;
  return n;
}

}  // namespace display_e2e
