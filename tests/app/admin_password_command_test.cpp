// --set-admin-password FILE: the password's first line becomes a salted hash in the settings
// file, hand edits kept; unusable input changes nothing and says why.
#include "app/settings/admin_password_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/test_support.h"
#include "infra/cmd_line.h"
#include "infra/ini/ini_file.h"
#include "infra/secure/admin_password.h"

namespace {

using testsupport::TTempDir;

// Binary mode keeps CR LF intact, so comparisons see the exact bytes on disk.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// An empty result means the section or key is absent.
std::string StoredHash(const std::string& settingsFile) {
  TMemIniFileRQ ini(settingsFile);
  return ini.ReadString("Admin", "PasswordHash", "");
}

// Both dash forms and the "=" form are accepted. A bare option gives an empty source, which
// differs from no option at all. A longer option name that begins with the same text does not
// match.
TEST(AdminPasswordCommand, SourceOfTheOption) {
  struct TCase {
    std::vector<std::string> Args;
    std::optional<std::string> Source;
  };
  const TCase cases[] = {
      {{"TavroDisplay"}, std::nullopt},
      {{"TavroDisplay", "--set-admin-password", "pw.txt"}, "pw.txt"},
      {{"TavroDisplay", "-set-admin-password", "-"}, "-"},
      {{"TavroDisplay", "--set-admin-password=/tmp/a b"}, "/tmp/a b"},
      {{"TavroDisplay", "--set-admin-password"}, ""},
      {{"TavroDisplay", "--set-admin-passwords", "x"}, std::nullopt},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AdminPasswordSource(TCmdLineRQ(c.Args)), c.Source) << c.Args.back();
}

TEST(AdminPasswordCommand, FirstLineOfTheFileIsHashedAndHandEditsStay) {
  TTempDir dir;
  const std::string settings = dir.File("Settings/TavroDisplay.ini");
  // The first line ends in CR LF, and the later check verifies the bare text, so the line ending
  // is not part of the hashed password.
  WriteAll(dir.File("pw"), "správné heslo 1\r\nnot this line\n");
  std::istringstream noInput;
  std::string message;
  // A new file in a folder that does not exist yet: made, private.
  ASSERT_EQ(SetAdminPasswordCommand(dir.File("pw"), settings, noInput, false, message), 0)
      << message;
  // On success the message names the settings file.
  EXPECT_EQ(message, "Admin password set in " + settings);
  EXPECT_TRUE(VerifyAdminPassword("správné heslo 1", StoredHash(settings)));
  struct stat st {};
  ASSERT_EQ(stat(settings.c_str(), &st), 0);
  // Only the permission bits are compared; the expected 0600 means read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing file: comments, keys and sections stay; the hash is replaced.
  WriteAll(
      settings, "; the till's display\r\n[Settings]\r\nServerPort=9999\r\n" +
                    [&] { return "[Admin]\r\nPasswordHash=" + StoredHash(settings) + "\r\n"; }());
  // The source "-" reads the given stream instead of a file; here too only the first line is used.
  std::istringstream piped("heslo z roury 123\nrest\n");
  ASSERT_EQ(SetAdminPasswordCommand("-", settings, piped, false, message), 0) << message;
  const std::string text = ReadAll(settings);
  // `rfind` from position 0 tests a prefix: the comment, the other section and its key stay byte
  // for byte, CR LF included, ahead of the Admin section.
  EXPECT_EQ(text.rfind("; the till's display\r\n[Settings]\r\nServerPort=9999\r\n[Admin]\r\n", 0),
            0u)
      << text;
  EXPECT_TRUE(VerifyAdminPassword("heslo z roury 123", StoredHash(settings)));
  EXPECT_FALSE(VerifyAdminPassword("správné heslo 1", StoredHash(settings)));
  // Neither password's text appears in the file, only its hash.
  EXPECT_EQ(text.find("heslo"), std::string::npos) << "the password itself is never stored";
}

TEST(AdminPasswordCommand, UnusableInputChangesNothing) {
  TTempDir dir;
  const std::string settings = dir.File("TavroDisplay.ini");
  // "kept" is not a real hash; the test only checks that the bytes are unchanged.
  const std::string before = "[Admin]\r\nPasswordHash=kept\r\n";
  WriteAll(settings, before);
  WriteAll(dir.File("short"), "krátké\n");
  WriteAll(dir.File("empty"), "");
  WriteAll(dir.File("blank-first-line"), "\nlong enough password\n");
  struct TCase {
    std::string Source;
    std::string Piped;
    int Code;
    std::string Says;
  };
  // Code 2 marks input that cannot be used and code 1 a file that cannot be read. A blank first
  // line counts as too short, even though the next line is long enough.
  const TCase cases[] = {
      {"", "", 2, "needs a file"},
      {dir.File("missing"), "", 1, "cannot read " + dir.File("missing")},
      {dir.File("short"), "", 2, "at least 10 characters; nothing was changed"},
      {dir.File("empty"), "", 2, "is empty"},
      {dir.File("blank-first-line"), "", 2, "at least 10 characters"},
      {"-", "", 2, "standard input is empty"},
      {"-", "tab\tinside the password\n", 2, "control characters"},
  };
  for (const TCase& c : cases) {
    std::istringstream in(c.Piped);
    std::string message;
    // Each case also gets a fresh stream and message, so nothing carries over between cases.
    EXPECT_EQ(SetAdminPasswordCommand(c.Source, settings, in, false, message), c.Code) << c.Source;
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    // The settings file is byte-identical after every rejected case.
    EXPECT_EQ(ReadAll(settings), before) << c.Source;
  }
  // A settings file that cannot be written (its folder is a file): 1, with the reason.
  WriteAll(dir.File("long"), "long enough password\n");
  std::istringstream in;
  std::string message;
  // The settings path lies under a regular file, so its folder can never be made, and writing
  // fails with code 1.
  EXPECT_EQ(SetAdminPasswordCommand(dir.File("long"), dir.File("short") + "/TavroDisplay.ini", in,
                                    false, message),
            1);
  EXPECT_NE(message.find("cannot write the admin password to"), std::string::npos) << message;
}

}  // namespace
