/*
 * Tests writing and removing the autostart desktop entry. They cover quoting for the Exec line,
 * the entry's path, replacement on reinstall, removal when nothing is there, which command-line
 * options are carried into the entry, and reporting a folder that cannot be written. The fixture
 * gives each test a fresh folder from `mkdtemp`, passes its "config/" path as the configuration
 * root and deletes the folder afterwards. Where `desktop-file-validate` is installed the written
 * entry is checked with it; otherwise the test is skipped.
 */
#include "app/settings/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "infra/cmd_line.h"

namespace fs = std::filesystem;

namespace {

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/tavro_autostart_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fDir = tmpl;
    // The trailing slash lets the tests append "autostart/..." directly.
    fConfig = fDir.string() + "/config/";
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path fDir;
  std::string fConfig;
};

TEST(DesktopExecQuote, QuotesReservedCharactersAndDoublesPercent) {
  // A space, "$" or a double quote wraps the whole path in double quotes. Inside them "$" and a
  // quote get two backslashes on disk, for example /opt/a$b/x becomes "/opt/a\\$b/x". A "%" alone
  // causes no quoting and is only doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/TavroDisplay", "/usr/bin/TavroDisplay"},
      {"/opt/Tavro Display/TavroDisplay", "\"/opt/Tavro Display/TavroDisplay\""},
      {"/opt/a$b/x", "\"/opt/a\\\\$b/x\""},
      {"/opt/100%/x", "/opt/100%%/x"},
      {"/opt/q\"x", "\"/opt/q\\\\\"x\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DesktopExecQuote(in), out) << in;
}

TEST_F(AutostartTest, InstallWritesAValidEntryAndRemoveDeletesIt) {
  std::string message;
  ASSERT_TRUE(InstallAutostart(fConfig, "/opt/Tavro Display/TavroDisplay", "2.0.0", message))
      << message;
  const fs::path file = fConfig + "autostart/TavroDisplay.desktop";
  ASSERT_EQ(AutostartFilePath(fConfig), file.string());
  ASSERT_TRUE(fs::exists(file));
  // No temporary ".new" file is left next to the entry.
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  std::string text = Read(file);
  EXPECT_NE(text.find("Exec=\"/opt/Tavro Display/TavroDisplay\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

  int status = -1;
  // Exit 77 marks a missing validator. Because stderr is merged into the output, any warning also
  // fails the empty-output check.
  std::string out = testsupport::RunCommand(
      "command -v desktop-file-validate >/dev/null || exit 77; desktop-file-validate '" +
          file.string() + "' 2>&1",
      &status);
  if (status == 77) GTEST_SKIP() << "desktop-file-validate not installed";
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "") << out;

  // Installing again replaces the entry.
  ASSERT_TRUE(InstallAutostart(fConfig, "/usr/bin/TavroDisplay", "2.0.0", message));
  EXPECT_NE(Read(file).find("Exec=/usr/bin/TavroDisplay\n"), std::string::npos);

  ASSERT_TRUE(RemoveAutostart(fConfig, message)) << message;
  EXPECT_FALSE(fs::exists(file));
  // Removing what is not there is no error.
  EXPECT_TRUE(RemoveAutostart(fConfig, message));
  EXPECT_NE(message.find("no autostart entry"), std::string::npos);
}

// Options are recognised in any case and with "/" and ":" as well, and come out normalised in a
// fixed order, not the order given. "-closewait" is not carried, and "-code" is dropped with a
// note.
TEST(AutostartRunArgs, KeepsTheRunOptionsButNeverTheCode) {
  struct TCase {
    std::vector<std::string> Parts;
    std::vector<std::string> Args;
    bool CodeNote;
  } cases[] = {
      {{"TavroDisplay", "--install-autostart", "-screen=HDMI-2", "-fullscreen"},
       {"-screen=HDMI-2", "-fullscreen"},
       false},
      {{"TavroDisplay", "-FULLSCREEN", "--install-autostart", "/screen:2"},
       {"-screen=2", "-fullscreen"},
       false},
      {{"TavroDisplay", "--install-autostart", "-mode=tcp", "-port=9200", "-discport=0",
        "-formpos=0,0,50%,50%", "-closewait=3"},
       {"-formpos=0,0,50%,50%", "-mode=tcp", "-port=9200", "-discport=0"},
       false},
      {{"TavroDisplay", "--install-autostart", "-code=123-456", "-screen=Samsung TV"},
       {"-screen=Samsung TV"},
       true},
      {{"TavroDisplay", "--install-autostart"}, {}, false},
  };
  for (const TCase& c : cases) {
    std::string note;
    EXPECT_EQ(AutostartRunArgs(TCmdLineRQ(c.Parts), note), c.Args) << c.Parts.back();
    // The note is non-empty exactly in the case that gives "-code".
    EXPECT_EQ(!note.empty(), c.CodeNote) << note;
  }
}

TEST_F(AutostartTest, EntryStartsTheDisplayWithTheGivenOptions) {
  std::string message;
  ASSERT_TRUE(InstallAutostart(
      fConfig, "/usr/bin/TavroDisplay", "2.0.0", message,
      {"-screen=HDMI-2", "-fullscreen", "-screen=Samsung TV", "-formpos=0,0,50%,50%"}))
      << message;
  const fs::path file = fConfig + "autostart/TavroDisplay.desktop";
  // Each extra argument is quoted on its own: "-screen=Samsung TV" is wrapped for its space, and
  // "%" in "-formpos" is doubled. The repeated "-screen" stays as passed.
  EXPECT_NE(Read(file).find("Exec=/usr/bin/TavroDisplay -screen=HDMI-2 -fullscreen "
                            "\"-screen=Samsung TV\" -formpos=0,0,50%%,50%%\n"),
            std::string::npos)
      << Read(file);
  // The message repeats the options the entry starts with.
  EXPECT_NE(message.find("-screen=HDMI-2 -fullscreen"), std::string::npos) << message;
  int status = -1;
  std::string out = testsupport::RunCommand(
      "command -v desktop-file-validate >/dev/null || exit 77; desktop-file-validate '" +
          file.string() + "' 2>&1",
      &status);
  if (status == 77) GTEST_SKIP() << "desktop-file-validate not installed";
  EXPECT_EQ(status, 0) << out;
}

TEST_F(AutostartTest, UnwritableFolderIsReported) {
  // A file where the folder should be stops even root.
  fs::create_directories(fConfig);
  std::ofstream(fConfig + "autostart") << "x";
  std::string message;
  // A regular file named "autostart" blocks the folder, so the install fails and the message names
  // it.
  EXPECT_FALSE(InstallAutostart(fConfig, "/usr/bin/TavroDisplay", "2.0.0", message));
  EXPECT_NE(message.find("autostart"), std::string::npos) << message;
}

}  // namespace
