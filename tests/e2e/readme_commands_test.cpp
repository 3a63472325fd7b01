// The README's quick start, run as written: its command lines are taken from the README
// itself and run in a private network namespace (so the default ports 9110 and 37902 are
// free), from a folder whose build/ holds the real programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "infra/code_page.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The indented "build/..." lines of one README section, in order.
std::vector<std::string> CommandsOfSection(const std::string& readme, const std::string& title) {
  std::vector<std::string> out;
  std::istringstream in(readme);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) inSection = line == "## " + title;
    if (inSection && line.starts_with("    build/")) out.push_back(line.substr(4));
  }
  return out;
}

TEST(ReadmeCommands, QuickStartRunsAsWritten) {
  if (RunCommand("unshare -n true >/dev/null 2>&1 && echo ok") != "ok\n")
    GTEST_SKIP() << "no private network namespace here";
  const fs::path repo = fs::path(TAVRO_TEST_DATA_DIR).parent_path().parent_path();
  const std::vector<std::string> commands =
      CommandsOfSection(ReadFile(repo / "README.md"), "Talking to it: tavro-send");
  ASSERT_GE(commands.size(), 3u);

  const fs::path dir =
      fs::path(TAVRO_BUILD_DIR) / "e2e_tmp" / ("readme_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "build" / "Settings");
  for (const char* exe : {"TavroDisplay", "tavro-send"}) {
    std::error_code ec;
    fs::create_hard_link(fs::path(TAVRO_BUILD_DIR) / exe, dir / "build" / exe, ec);
    if (ec) fs::copy_file(fs::path(TAVRO_BUILD_DIR) / exe, dir / "build" / exe);
  }
  // Detail logging only, so the test can see what the display showed.
  std::ofstream(dir / "build" / "Settings" / "TavroDisplay.ini") << "[General]\nLogToFileLevel=9\n";

  std::string script =
      "set -e\nip link set lo up\ncd '" + dir.string() + "'\nexport QT_QPA_PLATFORM=offscreen\n";
  for (const std::string& c : commands) {
    if (c.ends_with("&")) {
      // A program started in the background: wait (bounded) until it answers discovery.
      script += c.substr(0, c.size() - 1) + " >display.out 2>&1 &\n";
      script +=
          "for i in $(seq 100); do build/tavro-send discover --to 127.0.0.1 --timeout 0.2 "
          ">/dev/null 2>&1 && break; sleep 0.1; done\n";
    } else {
      script += "echo '$ " + c + "'\n" + c + "\n";
    }
  }
  script += "kill %1 && wait\n";
  std::ofstream(dir / "run.sh") << script;
  int rc = -1;
  const std::string out =
      RunCommand("timeout 120 unshare -n bash '" + (dir / "run.sh").string() + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  const std::string log = Cp1250ToUtf8(ReadFile(dir / "build" / "Log" / "TavroDisplay.log"));
  EXPECT_NE(log.find("Display: HELLO\r\nTOTAL 12.50"), std::string::npos) << log;
  EXPECT_NE(log.find("Display: Čaj\r\n12.50"), std::string::npos) << log;
  EXPECT_EQ(log.find("Není vyplněn"), std::string::npos) << log;
  EXPECT_NE(out.find("port=9110"), std::string::npos) << out;  // discovery found it
  fs::remove_all(dir);
}

}  // namespace
