#pragma once
// The real display program for benchmarks that measure it from outside: a private folder
// beside the build (its Settings/ and Log/ live there), started headless with its output
// dropped, and the figures of /proc/<pid>/status.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace benchdisplay {

namespace fs = std::filesystem;

inline fs::path BuildDir() {
  return fs::read_symlink("/proc/self/exe").parent_path();
}

// <build>/bench_tmp/<name>_<pid>/ with Settings/ and a link to the program, fresh.
inline fs::path MakeDisplayFolder(const std::string& name) {
  const fs::path dir = BuildDir() / "bench_tmp" / (name + "_" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "Settings");
  fs::create_hard_link(BuildDir() / "TavroDisplay", dir / "TavroDisplay", ec);
  return dir;
}

// Starts <dir>/TavroDisplay in `dir` on the offscreen platform; -1 when it cannot start.
inline pid_t SpawnDisplay(const fs::path& dir, std::vector<std::string> args) {
  const std::string exe = (dir / "TavroDisplay").string();
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore{"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// A "Key:" figure of /proc/<pid>/status as written there (kB for memory); 0 when missing.
inline double StatusValue(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
  return 0;
}

inline double StatusMiB(pid_t pid, const char* key) {
  return StatusValue(pid, key) / 1024.0;
}

}  // namespace benchdisplay
