// The real program's --set-admin-password: typed at a terminal (a pseudo-terminal here) it asks
// twice without echo and stores only the hash; a mistyped repeat changes nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "display_process.h"
#include "infra/secure/admin_password.h"

namespace {

using namespace std::chrono_literals;
using display_e2e::IniValue;
using display_e2e::TDisplayProcess;

// Runs `exe --set-admin-password -` on a pseudo-terminal, answering each prompt with the next
// line; what the terminal showed and the exit status (-1 when it did not end within 60 s).
struct TTerminalRun {
  std::string Shown;
  int Status = -1;
};
TTerminalRun RunOnTerminal(const std::string& exe, const std::vector<std::string>& answers) {
  TTerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(exe.c_str(), exe.c_str(), "--set-admin-password", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return run;
  size_t answered = 0;
  const auto end = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > end) break;
    if (poll(&p, 1, 200) > 0) {
      char buf[512];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the program ended (EIO on Linux)
      run.Shown.append(buf, static_cast<size_t>(n));
    }
    // One answer per prompt seen so far.
    size_t prompts = 0;
    for (size_t at = 0; (at = run.Shown.find(": ", at)) != std::string::npos; at += 2) ++prompts;
    while (answered < prompts && answered < answers.size()) {
      const std::string line = answers[answered++] + "\n";
      (void)!write(master, line.data(), line.size());
    }
  }
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  if (run.Status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  return run;
}

TEST(AdminPasswordE2E, TypedTwiceWithoutEchoAndOnlyTheHashIsStored) {
  TDisplayProcess proc;  // a portable program folder with its own settings
  const std::string exe = (proc.Dir() / "TavroDisplay").string();
  proc.WriteSettings("; hand-written\r\n[Settings]\r\nServerMode=tcp\r\n");

  TTerminalRun mistyped = RunOnTerminal(exe, {"tajné heslo 42", "tajne heslo 42"});
  EXPECT_EQ(mistyped.Status, 2) << mistyped.Shown;
  EXPECT_NE(mistyped.Shown.find("the two passwords differ"), std::string::npos) << mistyped.Shown;
  EXPECT_EQ(IniValue(proc.SettingsText(), "Admin", "PasswordHash"), "<missing>");

  TTerminalRun typed = RunOnTerminal(exe, {"tajné heslo 42", "tajné heslo 42"});
  ASSERT_EQ(typed.Status, 0) << typed.Shown;
  EXPECT_NE(typed.Shown.find("New admin password: "), std::string::npos) << typed.Shown;
  EXPECT_NE(typed.Shown.find("The same again: "), std::string::npos) << typed.Shown;
  EXPECT_EQ(typed.Shown.find("heslo"), std::string::npos) << "echoed: " << typed.Shown;
  const std::string settings = proc.SettingsText();
  EXPECT_TRUE(VerifyAdminPassword("tajné heslo 42", IniValue(settings, "Admin", "PasswordHash")))
      << settings;
  EXPECT_EQ(IniValue(settings, "Settings", "ServerMode"), "tcp");
  EXPECT_EQ(settings.rfind("; hand-written\r\n", 0), 0u) << settings;
}

}  // namespace
