#include "display_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "infra/code_page.h"

extern char** environ;

namespace fs = std::filesystem;

namespace display_e2e {

TDisplayProcess::TDisplayProcess() {
  // Below the build folder, so that the executable can be hard-linked rather than copied.
  std::random_device rd;
  fDir = fs::path(TAVRO_BUILD_DIR) / "e2e_tmp" /
         ("run_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
  fs::create_directories(fDir / "Settings");
  fs::path exe = fs::path(TAVRO_BUILD_DIR) / "TavroDisplay";
  std::error_code ec;
  fs::create_hard_link(exe, fDir / "TavroDisplay", ec);
  if (ec) fs::copy_file(exe, fDir / "TavroDisplay");
  WriteSettings("[General]\nLogToFileLevel=9\n");
}

TDisplayProcess::~TDisplayProcess() {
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
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
    if (!fXDisplay.empty() && v.rfind("DISPLAY=", 0) == 0) continue;
    envStore.push_back(v);
  }
  if (fXDisplay.empty()) {
    envStore.push_back("QT_QPA_PLATFORM=offscreen");
  } else {
    envStore.push_back("QT_QPA_PLATFORM=xcb");
    envStore.push_back("DISPLAY=" + fXDisplay);
  }
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = (fDir / "output.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, fDir.c_str());
  // The child inherits the limit; the test's own comes back right after the spawn.
  struct rlimit own {};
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

bool TDisplayProcess::StartAndWaitReady(const std::vector<std::string>& args,
                                        std::chrono::milliseconds timeout) {
  Start(args);
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end && CountInLog(kStartupLog) < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return CountInLog(kStartupLog) >= 2;
}

bool TDisplayProcess::Running() {
  if (fPid <= 0) return false;
  int status = 0;
  if (waitpid(fPid, &status, WNOHANG) == fPid) {
    fPid = -1;
    return false;
  }
  return true;
}

void TDisplayProcess::Stop() {
  if (fPid <= 0) return;
  kill(fPid, SIGTERM);
  for (int i = 0; i < 100; ++i) {  // up to 5 s
    if (!Running()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(fPid, SIGKILL);
  waitpid(fPid, nullptr, 0);
  fPid = -1;
}

int TDisplayProcess::Terminate(std::chrono::milliseconds timeout) {
  if (fPid <= 0) return -1;
  kill(fPid, SIGTERM);
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(fPid, &status, WNOHANG) == fPid) {
      fPid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
  for (size_t pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1)) ++n;
  return n;
}

}  // namespace display_e2e
