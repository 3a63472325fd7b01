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
#include "infra/text/code_page.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The indented command lines of one README section that start one of the project's programs
// by its plain name (as installed), in order.
std::vector<std::string> CommandsOfSection(const std::string& readme, const std::string& title) {
  std::vector<std::string> out;
  std::istringstream in(readme);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) inSection = line == "## " + title;
    for (const char* program : {"    TavroDisplay ", "    tavro-send ", "    tavro-secfile "})
      if (inSection && line.starts_with(program)) out.push_back(line.substr(4));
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

  // From a build, as the README says: the build folder first on the path.
  std::string script = "set -e\nip link set lo up\ncd '" + dir.string() +
                       "'\nexport QT_QPA_PLATFORM=offscreen\nexport PATH=\"$PWD/build:$PATH\"\n";
  for (const std::string& c : commands) {
    if (c.ends_with("&")) {
      // A program started in the background: wait (bounded) until it answers discovery.
      script += c.substr(0, c.size() - 1) + " >display.out 2>&1 &\n";
      script +=
          "for i in $(seq 100); do tavro-send discover --to 127.0.0.1 --timeout 0.2 "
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

// The guide's shell blocks, run as written in order. The comment above each block names the
// display mode it needs ("udp", "tcp", "https"), "setup"/"start" (blocks that make files or
// start a display themselves), "any", or "no (why)"; the harness starts the display in the
// wanted mode between blocks. A block without that comment fails the test.
TEST(GuideCommands, RunAsWrittenBlockByBlock) {
  if (RunCommand("unshare -n true >/dev/null 2>&1 && echo ok") != "ok\n")
    GTEST_SKIP() << "no private network namespace here";
  const fs::path repo = fs::path(TAVRO_TEST_DATA_DIR).parent_path().parent_path();
  std::istringstream guide(ReadFile(repo / "docs" / "tavro-send.md"));

  const fs::path dir =
      fs::path(TAVRO_BUILD_DIR) / "e2e_tmp" / ("guide_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "build");
  for (const char* exe : {"TavroDisplay", "tavro-send", "tavro-secfile"}) {
    std::error_code ec;
    fs::create_hard_link(fs::path(TAVRO_BUILD_DIR) / exe, dir / "build" / exe, ec);
    if (ec) fs::copy_file(fs::path(TAVRO_BUILD_DIR) / exe, dir / "build" / exe);
  }
  std::string script =
      "set -e\nip link set lo up\ncd '" + dir.string() + "'\nexport HOME='" + dir.string() +
      "' QT_QPA_PLATFORM=offscreen\n"
      "mode=none\n"
      "stop_display() { kill $(jobs -p) 2>/dev/null || true; wait || true; }\n"
      "wait_ready() { for i in $(seq 150); do build/tavro-send discover --to "
      "127.0.0.1 --json --timeout 0.2 2>/dev/null | grep -q \"\\\"mode\\\":\\\"$1\\\"\" "
      "&& return 0; sleep 0.1; done; echo \"display not up in mode $1\"; return 1; }\n"
      "need() { if [ \"$mode\" != \"$1\" ]; then stop_display; "
      "build/TavroDisplay -mode=$1 -code=123-456 >>display.out 2>&1 & "
      "wait_ready $1; mode=$1; fi; }\n";
  std::string marker, block;
  bool inBlock = false;
  int blocks = 0, run = 0;
  for (std::string line; std::getline(guide, line);) {
    if (!inBlock && line.starts_with("<!-- run: ")) {
      marker = line.substr(10, line.find(" -->") - 10);
    } else if (!inBlock && line == "```sh") {
      inBlock = true;
      block.clear();
    } else if (inBlock && line == "```") {
      inBlock = false;
      ++blocks;
      ASSERT_FALSE(marker.empty()) << "guide block " << blocks << " has no run comment:\n" << block;
      const std::string m = marker;
      marker.clear();
      if (m.starts_with("no")) continue;
      ++run;
      script += "echo '--- block " + std::to_string(blocks) + " (" + m + ")'\n";
      if (m == "udp" || m == "tcp") script += "need " + m + "\n";
      if (m == "https") script += "need http\n";
      // A block that starts a display itself: a line that runs the program (not its --help).
      bool starts = false;
      std::istringstream lines(block);
      for (std::string l; std::getline(lines, l);)
        starts =
            starts || (l.starts_with("TavroDisplay ") && !l.starts_with("TavroDisplay --help"));
      if (starts) script += "stop_display\n";
      script += block;
      if (starts) script += "sleep 2\nmode=started\n";
    } else if (inBlock) {
      block += line + "\n";
    }
  }
  ASSERT_GT(run, 10);
  script += "stop_display\necho guide-done\n";
  std::ofstream(dir / "run.sh") << script;
  int rc = -1;
  const std::string out =
      RunCommand("timeout 300 unshare -n bash '" + (dir / "run.sh").string() + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out << "\ndisplay output:\n" << ReadFile(dir / "display.out");
  EXPECT_NE(out.find("guide-done"), std::string::npos) << out;
  EXPECT_NE(out.find("HTTP 200"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
