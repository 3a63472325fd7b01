/*
 * Exercises the INI settings store. LoadSettings fills a TDisplaySettings from a file, and
 * SaveSettings writes it back; both take a placement step, which MakeSettingsPlacement builds from
 * a TFormLoader and the fake window. The fixture gives each test its own temporary folder. Write
 * puts raw bytes on disk and Read takes them back, while Load and Save run the full round trip
 * starting from Fresh settings. The tests pin key order and CR LF output, value parsing and
 * clamping, keys written only when present or changed, and preserved hand-edited lines. They also
 * pin the secured access code and its key, unreadable files, permissions and stale temporary
 * files.
 */
#include "app/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/settings/color_presets.h"
#include "common/test_support.h"
#include "infra/files/form_loader.h"
#include "infra/secure/secured_text.h"

namespace {

namespace fs = std::filesystem;

// Fake window: the client area is 799 x 567 on a 1920 x 1080 screen with one work area 1040 high.
// Its bounds can be read and set, so tests can check where the placement step put the window.
class TFakeForm : public IFormPlacement {
 public:
  std::string FormName() const override { return "TavroDspFrm"; }
  TFormRect Bounds() const override { return bounds; }
  void SetBounds(const TFormRect& r) override { bounds = r; }
  int ClientWidth() const override { return 799; }
  int ClientHeight() const override { return 567; }
  TFormWindowState WindowState() const override { return wsNormal; }
  void SetWindowState(TFormWindowState) override {}
  TFormBorderStyle BorderStyle() const override { return bsNone; }
  void SetBorderStyle(TFormBorderStyle) override {}
  int ScreenWidth() const override { return 1920; }
  int ScreenHeight() const override { return 1080; }
  std::vector<TFormRect> MonitorWorkAreas() const override { return {{0, 0, 1920, 1040}}; }
  // Public so tests can read back what the placement step set. It starts at the origin, sized to
  // the client area.
  TFormRect bounds{0, 0, 799, 567};
};

// gtest builds a new fixture for every test, so each test starts with its own folder, loader and
// fake window.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings file sits in the per-test folder, so no test can see another test's file.
    file = (dir / "TavroDisplay.ini").string();
    // Every call to the loader's GetFormPosValue hook answers false and leaves its argument
    // untouched.
    loader.GetFormPosValue = [](std::string&) { return false; };
  }
  // Binary mode with truncation puts the exact bytes on disk, including CR LF pairs, stray bytes
  // and embedded NULs.
  void Write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // Reads a whole file byte for byte. With no name it reads the settings file; a name such as file
  // + ".bak" reads that file instead.
  std::string Read(const std::string& name = {}) const {
    std::ifstream in(name.empty() ? file : name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Settings as the window has them before LoadSettings: preset 1 applied.
  static TDisplaySettings Fresh() {
    TDisplaySettings s;
    ApplyColorPreset(1, s.Colors);
    return s;
  }
  // Mimics start-up: Fresh settings, then the file together with the fake window's placement step.
  TDisplaySettings Load() {
    TDisplaySettings s = Fresh();
    LoadSettings(s, file, MakeSettingsPlacement(loader, form));
    return s;
  }
  bool Save(const TDisplaySettings& s) {
    return SaveSettings(s, file, MakeSettingsPlacement(loader, form));
  }
  // getline splits at LF only, so every element keeps the CR of a CR LF line. That is why the
  // expected line lists end in "\r".
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // tmp must stay declared before dir, because members initialise in declaration order and dir
  // reads tmp.Path().
  testsupport::TTempDir tmp{"tavro_settings"};
  const std::filesystem::path dir = tmp.Path();
  std::string file;
  TFormLoader loader;
  TFakeForm form;
};

}  // namespace

TEST_F(SettingsStoreTest, FirstStartWritesEveryKeyInOrder) {
  TDisplaySettings s = Load();
  // With no file, the window is centred: Left = (1920 - 799) / 2 = 560 and Top = (1080 - 567) / 2
  // = 256. These same values appear in the saved Forms section below.
  EXPECT_EQ(form.bounds, (TFormRect{(1920 - 799) / 2, (1080 - 567) / 2, 799, 567}));
  // Loading alone never creates the file; only the Save that follows does.
  EXPECT_FALSE(fs::exists(file));  // loading writes nothing
  ASSERT_TRUE(Save(s));
  // Full first-start file: every default key, CR LF after each line, sections in this order, and
  // the window block taken from the centred bounds.
  EXPECT_EQ(Read(),
            "[Settings]\r\n"
            "ServerPort=9110\r\n"
            "ServerMode=udp\r\n"
            "SecuredHash=\r\n"
            "DisplayHeight=129\r\n"
            "AlwaysOnTop=0\r\n"
            "WinShowTitleBar=0\r\n"
            "MultiLinesCount=15\r\n"
            "DisplayTavroDemo=1\r\n"
            "DisplayFillColor=#FFA500FF\r\n"
            "DisplayTextColor=#202020FF\r\n"
            "DisplayTextGlowColor=#F5FFFAFF\r\n"
            "ItemsFillColor=#F0F0F0FF\r\n"
            "ItemsFontColor=#202020FF\r\n"
            "ItemsFontGlowColor=#F5FFFAFF\r\n"
            "[Media]\r\n"
            "TitlePageUrl=\r\n"
            "[Forms\\TavroDspFrm]\r\n"
            "Left=560\r\n"
            "Top=256\r\n"
            "Width=799\r\n"
            "Height=567\r\n");
}

TEST_F(SettingsStoreTest, PlacementStepRunsBetweenAlwaysOnTopAndWinShowTitleBar) {
  std::vector<std::string> seen;
  // The first function is the load step and the second the save step. The recorded order "save",
  // "load" confirms which slot is which.
  TSettingsPlacement p{[&](TMemIniFileRQ& ini) {
                         seen.push_back("load");
                         EXPECT_TRUE(ini.ValueExists("Settings", "AlwaysOnTop"));
                       },
                       [&](TMemIniFileRQ& ini) {
                         seen.push_back("save");
                         EXPECT_TRUE(ini.ValueExists("Settings", "AlwaysOnTop"));
                         // During the save step AlwaysOnTop is already written but WinShowTitleBar
                         // is not. This places the step between those two keys.
                         EXPECT_FALSE(ini.ValueExists("Settings", "WinShowTitleBar"));
                         // A key written by the step itself must survive the rest of the save.
                         ini.WriteInteger("Forms\\X", "Left", 1);
                       }};
  TDisplaySettings s = Fresh();
  ASSERT_TRUE(SaveSettings(s, file, p));
  LoadSettings(s, file, p);
  EXPECT_EQ(seen, (std::vector<std::string>{"save", "load"}));
}

// Each case pins how one text is read. ServerMode is case-insensitive, and an unknown or empty
// mode gives UDP. The out-of-range port expectation equals 70000 - 65536 = 4464, and "abc" keeps
// 9110. AlwaysOnTop reads "2" as false but "-1" as true.
TEST_F(SettingsStoreTest, ValueForms) {
  struct Case {
    const char* lines;
    TTDServerMode mode;
    uint16_t port;
    bool onTop;
  };
  const Case cases[] = {
      {"ServerMode=HTTP\r\nAlwaysOnTop=ano", tdsmHTTP, 9110, true},
      {"ServerMode=serial\r\nAlwaysOnTop=Yes", tdsmUDP, 9110, true},
      {"ServerMode=Tcp\r\nServerPort=70000\r\nAlwaysOnTop=2", tdsmTCP, 4464, false},
      {"ServerMode=\r\nServerPort=0x2396\r\nAlwaysOnTop=-1", tdsmUDP, 9110, true},
      {"ServerPort=abc\r\nAlwaysOnTop=ne", tdsmUDP, 9110, false},
  };
  for (const auto& c : cases) {
    // The section header is written in lower case, so section names must match regardless of case.
    Write(std::string("[settings]\r\n") + c.lines + "\r\n");
    TDisplaySettings s = Load();
    EXPECT_EQ(s.TD_ServerMode, c.mode) << c.lines;
    EXPECT_EQ(s.TD_ServerPort, c.port) << c.lines;
    EXPECT_EQ(s.AlwaysOnTop, c.onTop) << c.lines;
  }
}

TEST_F(SettingsStoreTest, ServerModeWrittenLowerCase) {
  TDisplaySettings s = Fresh();
  // tdsmUnknown is expected as an empty value after "ServerMode=".
  for (auto [mode, text] : {std::pair{tdsmHTTP, "http"}, {tdsmTCP, "tcp"}, {tdsmUnknown, ""}}) {
    s.TD_ServerMode = mode;
    // Saves without a placement step, so no Forms section is needed for the check.
    ASSERT_TRUE(SaveSettings(s, file));
    EXPECT_NE(Read().find(std::string("ServerMode=") + text + "\r\n"), std::string::npos);
  }
}

TEST_F(SettingsStoreTest, NumbersAndSwitches) {
  Write(
      "[Settings]\r\nDisplayHeight=152.5\r\nMultiLinesCount=99\r\nWinShowTitleBar=true\r\n"
      "DisplayTavroDemo=no\r\n[Media]\r\nTitlePageUrl=file:///C:/media/index.html\r\n");
  TDisplaySettings s = Load();
  EXPECT_DOUBLE_EQ(s.DisplayHeight, 152.5);
  // 99 lines is clamped to the upper limit of 50.
  EXPECT_EQ(s.MultiLinesCount, 50);
  EXPECT_TRUE(s.WinShowTitleBar);
  EXPECT_FALSE(s.DisplayTavroDemo);
  EXPECT_EQ(s.TD_TitlePageUrl, "file:///C:/media/index.html");
  Write("[Settings]\r\nMultiLinesCount=2\r\nDisplayHeight=152,5\r\n");
  s = Fresh();
  // The height already in the settings acts as the fallback when the file's value does not parse.
  s.DisplayHeight = 200;  // the band's current height is the default
  LoadSettings(s, file);
  // 2 lines is raised to the lower limit of 6.
  EXPECT_EQ(s.MultiLinesCount, 6);
  // "152,5" with a comma is rejected and leaves 200 untouched, while "152.5" above was accepted.
  EXPECT_DOUBLE_EQ(s.DisplayHeight, 200);
}

// If ItemsFontColor and ItemsFontGlowColor are absent, they copy the display text and glow colours
// just read. The other colours keep the preset-1 values.
TEST_F(SettingsStoreTest, ItemsTextAndGlowDefaultToTheDisplayColoursJustRead) {
  Write("[Settings]\r\nDisplayTextColor=#FF0000\r\nDisplayTextGlowColor=#00FF0080\r\n");
  TDisplaySettings s = Load();
  // A six-digit "#RRGGBB" gets full alpha: #FF0000 becomes 0xFFFF0000.
  EXPECT_EQ(s.Colors.DisplayTextColor, 0xFFFF0000u);
  EXPECT_EQ(s.Colors.ItemsFontColor, 0xFFFF0000u);
  // Texts are RRGGBBAA but values are AARRGGBB: #00FF0080 becomes 0x80 alpha with 00FF00, i.e.
  // 0x8000FF00.
  EXPECT_EQ(s.Colors.ItemsFontGlowColor, 0x8000FF00u);
  EXPECT_EQ(s.Colors.ItemsFillColor, 0xFFF0F0F0u);
  EXPECT_EQ(s.Colors.DisplayFillColor, 0xFFFFA500u);

  // Other keys present: they win; bad texts fall back.
  Write(
      "[Settings]\r\nDisplayTextColor=#FF0000\r\nItemsFontColor=claBlue\r\n"
      "ItemsFillColor=#GG0000FF\r\n");
  s = Fresh();
  // With preset 3 applied, the fallbacks come from preset 3, not preset 1.
  ApplyColorPreset(3, s.Colors);  // "current" colours are whatever is applied
  LoadSettings(s, file);
  // A named colour text is accepted here and gives opaque blue.
  EXPECT_EQ(s.Colors.ItemsFontColor, 0xFF0000FFu);
  // "#GG0000FF" does not parse, so the colour falls back instead of being read.
  EXPECT_EQ(s.Colors.ItemsFillColor, 0xFF202020u);
  // The glow is absent from the file and is expected as 0x80FFFFFF.
  EXPECT_EQ(s.Colors.ItemsFontGlowColor, 0x80FFFFFFu);
}

// Load keeps every foreign line: comments, stray text, unknown keys and sections. Save rewrites
// only the lines of known keys and adds any missing ones.
TEST_F(SettingsStoreTest, HandEditedFileKeepsEverythingAndOnlyChangedLinesChange) {
  const std::string edited =
      "; TavroDisplay settings, edited by hand\r\n"
      "stray line before sections\r\n"
      "\r\n"
      "[Settings]\r\n"
      "# the port the cash register talks to\r\n"
      "ServerPort = 9200\r\n"
      "ServerMode=tcp\r\n"
      "Unknown=keep me\r\n"
      "MultiLinesCount=20\r\n"
      "// closing comment\r\n"
      "\r\n"
      "[Other]\r\n"
      "Foo = Bar\r\n"
      "[Media]\r\n"
      "TitlePageUrl=https://promo.example.invalid/\r\n"
      "[Forms\\TavroDspFrm]\r\n"
      "Left=100\r\n"
      "Top=100\r\n"
      "Width=800\r\n"
      "Height=600\r\n";
  Write(edited);
  TDisplaySettings s = Load();
  // The spaces around "=" do not stop the value being read.
  EXPECT_EQ(s.TD_ServerPort, 9200);
  // Stored window bounds replace centring.
  EXPECT_EQ(form.bounds, (TFormRect{100, 100, 800, 600}));
  ASSERT_TRUE(Save(s));
  std::string first = Read();
  std::vector<std::string> lines = Lines(first);
  // Every hand-made line is still there, in its order; "Key = Value" loses its blanks.
  std::vector<std::string> want = {"; TavroDisplay settings, edited by hand\r",
                                   "stray line before sections\r",
                                   "\r",
                                   "[Settings]\r",
                                   "# the port the cash register talks to\r",
                                   "ServerPort=9200\r",
                                   "ServerMode=tcp\r",
                                   "Unknown=keep me\r",
                                   "MultiLinesCount=20\r",
                                   "// closing comment\r",
                                   "\r",
                                   "SecuredHash=\r"};
  // want ends with SecuredHash=, the first key the save adds. It lands after the section's
  // trailing comment and blank line, not before them.
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + want.size()), want);
  // The unknown section stays between Settings and Media, with its key rewritten without blanks.
  EXPECT_NE(first.find("[Other]\r\nFoo=Bar\r\n[Media]\r\nTitlePageUrl=https://promo"),
            std::string::npos);
  EXPECT_NE(first.find("[Forms\\TavroDspFrm]\r\nLeft=100\r\nTop=100\r\nWidth=800\r\nHeight=600"),
            std::string::npos);

  // A second save with one change touches one line only.
  s = Load();
  // Exactly one setting differs from what was just loaded.
  s.Colors.ItemsFillColor = 0xFF202020;
  ASSERT_TRUE(Save(s));
  std::vector<std::string> after = Lines(Read());
  // The same line count means no line was added, removed or moved.
  ASSERT_EQ(after.size(), lines.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] != after[i]) changed.push_back(after[i]);
  // The line-by-line diff finds only the changed colour, written as #RRGGBBAA.
  EXPECT_EQ(changed, (std::vector<std::string>{"ItemsFillColor=#202020FF\r"}));
}

// The access code never appears in plain text. Saving the same code twice gives identical bytes,
// and clearing it writes an empty SecuredHash.
TEST_F(SettingsStoreTest, AccessCodeIsStoredSecuredAndStableAcrossSaves) {
  TDisplaySettings s = Fresh();
  s.TD_DataSecurityCode = "123-456";
  ASSERT_TRUE(SaveSettings(s, file));
  std::string first = Read();
  // The plain code must not appear anywhere in the file.
  EXPECT_EQ(first.find("123-456"), std::string::npos);
  EXPECT_NE(first.find("SecuredHash="), std::string::npos);
  // The hash value is not empty.
  EXPECT_EQ(first.find("SecuredHash=\r\n"), std::string::npos);
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_EQ(Read(), first);  // the salted text is not renewed for the same code
  EXPECT_EQ(Load().TD_DataSecurityCode, "123-456");

  s.TD_DataSecurityCode.clear();
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("SecuredHash=\r\n"), std::string::npos);

  // A SecuredHash that does not decode clears the code already held, instead of keeping "999-999".
  Write("[Settings]\r\nSecuredHash=not-a-secured-text\r\n");
  TDisplaySettings t = Fresh();
  t.TD_DataSecurityCode = "999-999";
  LoadSettings(t, file);
  EXPECT_TRUE(t.TD_DataSecurityCode.empty());
}

// ServiceCodes and the [Security] key are left out of a fresh save. They are written back whenever
// the file had them, even when the value is empty or the default, and whenever the value differs
// from the default.
TEST_F(SettingsStoreTest, ServiceCodesAndKeyWrittenOnlyWhenPresentOrChanged) {
  TDisplaySettings s = Load();
  EXPECT_EQ(s.ServiceCodes, "417-263,417-268");
  // These are the values a Load with no file leaves in place.
  EXPECT_EQ(s.SecuredTextKey, 0x510E527Fu);
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(Read().find("ServiceCodes"), std::string::npos);
  EXPECT_EQ(Read().find("[Security]"), std::string::npos);

  // Present in the file (even with the default value or empty): kept and written back.
  Write("[Settings]\r\nServiceCodes=\r\n[Security]\r\nSecuredTextKey=0x510e527f\r\n");
  s = Load();
  EXPECT_EQ(s.ServiceCodes, "");
  ASSERT_TRUE(Save(s));
  EXPECT_NE(Read().find("ServiceCodes=\r\n"), std::string::npos);
  EXPECT_NE(Read().find("[Security]\r\nSecuredTextKey=0x510e527f\r\n"), std::string::npos);

  // Changed from the default: written.
  fs::remove(file);
  s = Fresh();
  s.ServiceCodes = "417-263";
  s.SecuredTextKey = 0x0000ABCD;
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("ServiceCodes=417-263\r\n"), std::string::npos);
  // A key changed from the default is written as eight upper-case hex digits without a prefix.
  EXPECT_NE(Read().find("[Security]\r\nSecuredTextKey=0000ABCD\r\n"), std::string::npos);
}

// The key is read from the file before SecuredHash is decoded. A code saved under a custom key
// only decodes with that key.
TEST_F(SettingsStoreTest, SecuredTextKeyIsAppliedBeforeTheCodeIsRead) {
  TDisplaySettings s = Fresh();
  s.SecuredTextKey = 0x12345678;
  s.TD_DataSecurityCode = "321-654";
  ASSERT_TRUE(SaveSettings(s, file));
  // Stored under the settings' key, not the built-in one.
  const std::string hash = testsupport::IniValue(Read(), "Settings", "SecuredHash");
  // Decoding with the settings' key gives the code back.
  EXPECT_EQ(SecuredTextDecode(hash, 0x12345678u).value_or(""), "321-654");
  // Decoding with the built-in key must fail.
  EXPECT_FALSE(SecuredTextDecode(hash).has_value());

  TDisplaySettings t = Load();
  EXPECT_EQ(t.SecuredTextKey, 0x12345678u);
  EXPECT_EQ(t.TD_DataSecurityCode, "321-654");

  // A bad key text falls back to the built-in key (and the code no longer decodes).
  std::string text = Read();
  // Spoils the stored key text so that it no longer parses.
  text.replace(text.find("12345678"), 8, "XYZ");
  Write(text);
  t = Load();
  // A key that does not parse falls back to the default value. The stored code then fails to
  // decode and ends up empty.
  EXPECT_EQ(t.SecuredTextKey, 0x510E527Fu);
  EXPECT_TRUE(t.TD_DataSecurityCode.empty());
}

// Key texts may be padded with blanks and may carry a "$" or "0x" prefix, with at most eight hex
// digits.
TEST_F(SettingsStoreTest, KeyTextForms) {
  uint32_t k = 0;
  EXPECT_TRUE(ParseSecuredTextKey(" 510E527F ", k));
  EXPECT_EQ(k, 0x510E527Fu);
  EXPECT_TRUE(ParseSecuredTextKey("$ff", k));
  EXPECT_EQ(k, 0xFFu);
  EXPECT_TRUE(ParseSecuredTextKey("0xFFFFFFFF", k));
  EXPECT_EQ(k, 0xFFFFFFFFu);
  // Rejected: empty text, a bare prefix, nine digits, a non-hex digit and a sign.
  for (const char* bad : {"", "0x", "123456789", "12G4", "-1"})
    EXPECT_FALSE(ParseSecuredTextKey(bad, k)) << bad;
  // Written form is zero-padded to eight upper-case digits.
  EXPECT_EQ(SecuredTextKeyText(0xAB), "000000AB");
}

// A file that cannot be decoded gives defaults, clears the code already held, and still centres
// the window. Loading leaves the file byte for byte as it was.
TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsNotOverwrittenByLoading) {
  // Half-written UTF-16 file: byte order mark, then an odd number of bytes.
  const std::string broken = std::string("\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\r\0\n\0P", 27);
  Write(broken);
  TDisplaySettings s = Fresh();
  s.TD_DataSecurityCode = "old";
  EXPECT_NO_THROW(LoadSettings(s, file, MakeSettingsPlacement(loader, form)));
  TDisplaySettings d = Fresh();
  EXPECT_EQ(s.TD_ServerPort, d.TD_ServerPort);
  EXPECT_EQ(s.TD_ServerMode, d.TD_ServerMode);
  // The stale "old" code is cleared, not kept.
  EXPECT_TRUE(s.TD_DataSecurityCode.empty());
  EXPECT_EQ(s.Colors, d.Colors);
  EXPECT_EQ(s.MultiLinesCount, 15);
  EXPECT_EQ(form.bounds.Left, (1920 - 799) / 2);  // first-start centring
  // Loading did not repair or rewrite the broken file.
  EXPECT_EQ(Read(), broken);

  // A real save replaces it, keeping the old bytes beside it.
  s.TD_ServerPort = 9300;
  ASSERT_TRUE(Save(s));
  // Save moves the old file to file + ".bak" before writing the new one.
  EXPECT_EQ(Read(file + ".bak"), broken);
  EXPECT_EQ(Load().TD_ServerPort, 9300);
}

TEST_F(SettingsStoreTest, FolderInPlaceOfTheFileNeverStopsTheProgram) {
  // A directory with the settings file's name stands where the file should be.
  fs::create_directories(file);
  TDisplaySettings s = Fresh();
  EXPECT_NO_THROW(LoadSettings(s, file));
  EXPECT_EQ(s.TD_ServerPort, 9110);
  // Saving moves the folder aside and writes the file.
  EXPECT_TRUE(SaveSettings(s, file));
  // Save renames the directory to file + ".bak" and then writes a normal file.
  EXPECT_TRUE(fs::is_directory(file + ".bak"));
  EXPECT_EQ(Load().TD_ServerPort, 9110);
}

// The optional last argument receives the reason a file could not be read. A readable file sets it
// to empty, overwriting "stale".
TEST_F(SettingsStoreTest, ReadErrorReasonIsReported) {
  struct {
    const char* name;
    std::string bytes;
    const char* reasonPart;
  } cases[] = {
      {"Utf8BomThenCp1250", std::string("\xEF\xBB\xBF[Settings]\r\nA=\x9A\r\n"), "UTF-8"},
      {"Utf16OddBytes", std::string("\xFF\xFE[\0S\0", 5), "UTF-16"},
      {"Readable", "[Settings]\r\nServerPort=9300\r\n", ""},
  };
  for (auto& c : cases) {
    Write(c.bytes);
    TDisplaySettings s = Fresh();
    std::string reason = "stale";
    // Passes an empty placement step, so only the keys are read.
    EXPECT_NO_THROW(LoadSettings(s, file, {}, &reason)) << c.name;
    if (*c.reasonPart)
      EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    else
      EXPECT_EQ(reason, "") << c.name;
    EXPECT_EQ(Read(), c.bytes) << c.name;  // loading never touches the file
  }
}

// The file holds the access code: a new file is the owner's only, an existing one keeps
// the mode its admin gave it.
TEST_F(SettingsStoreTest, NewFileIsOwnerOnlyExistingKeepsItsMode) {
  // A file created by Save gets owner read and write only, because it holds the access code.
  TDisplaySettings s = Fresh();
  s.TD_DataSecurityCode = "123-456";
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Adds group read, which the next save must keep.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  s.TD_ServerPort = 9400;
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A save killed half-way leaves its temporary file; the next start removes those of dead
// processes only (another copy of the program may be saving right now).
TEST_F(SettingsStoreTest, StaleTemporaryFilesOfDeadProcessesAreRemovedAtLoad) {
  // The child exits at once. waitpid then reaps it, so its pid names no running process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);  // its pid now belongs to nobody
  // Temporary files are named "." + file name + ".tmp" + pid + "_" + counter. This one belongs to
  // the dead pid.
  const std::string dead =
      (dir / (".TavroDisplay.ini.tmp" + std::to_string(child) + "_0")).string();
  // The test process itself is alive, so its temporary file must stay.
  const std::string alive =
      (dir / (".TavroDisplay.ini.tmp" + std::to_string(::getpid()) + "_3")).string();
  // The name lacks the pid-and-counter form, so it is not treated as a temporary file.
  const std::string foreign = (dir / ".TavroDisplay.ini.tmpnotours").string();
  // A dead pid, but the temporary file of another file name, so it is not touched.
  const std::string otherFile = (dir / (".Other.ini.tmp" + std::to_string(child) + "_0")).string();
  for (const auto& f : {dead, alive, foreign, otherFile}) std::ofstream(f) << "partial";
  TDisplaySettings s = Fresh();
  LoadSettings(s, file);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(otherFile));
}

// TcpMaxConnections starts at its default and is not saved unless chosen. Values read are clamped
// to the minimum and maximum, and text that does not parse gives the default.
TEST_F(SettingsStoreTest, TcpMaxConnectionsReadClampedAndWrittenOnlyWhenChosen) {
  TDisplaySettings s = Load();
  EXPECT_EQ(s.TcpMaxConnections, kDefaultTcpMaxConnections);
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(Read().find("TcpMaxConnections"), std::string::npos);
  for (auto [text, expected] : {std::pair{"40", 40},
                                {"0", kMinTcpMaxConnections},
                                {"99999999", kMaxTcpMaxConnections},
                                {"abc", kDefaultTcpMaxConnections}}) {
    Write(std::string("[Settings]\r\nTcpMaxConnections=") + text + "\r\n");
    EXPECT_EQ(Load().TcpMaxConnections, expected) << text;
  }
  fs::remove(file);
  s = Fresh();
  s.TcpMaxConnections = 30;
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("TcpMaxConnections=30\r\n"), std::string::npos);
}

// TlsCiphers is true only for "modern", ignoring case and surrounding blanks. Any other text,
// including empty, gives false, and only a chosen true writes "modern".
TEST_F(SettingsStoreTest, TlsCiphersReadAndWrittenOnlyWhenChosen) {
  TDisplaySettings s = Load();
  EXPECT_FALSE(s.TlsCiphersModern);
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(Read().find("TlsCiphers"), std::string::npos);
  for (auto [text, modern] :
       {std::pair{"modern", true}, std::pair{" MODERN ", true}, std::pair{"compatible", false},
        std::pair{"strict", false}, std::pair{"", false}}) {
    Write(std::string("[Settings]\r\nTlsCiphers=") + text + "\r\n");
    EXPECT_EQ(Load().TlsCiphersModern, modern) << text;
  }
  fs::remove(file);
  s = Fresh();
  s.TlsCiphersModern = true;
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("TlsCiphers=modern\r\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, MissingFolderMakesSaveFailWithoutRaising) {
  TDisplaySettings s = Fresh();
  // A missing parent folder makes SaveSettings return false instead of throwing or creating the
  // folders.
  EXPECT_FALSE(SaveSettings(s, (dir / "no" / "such" / "x.ini").string()));
}

// Screen, FullScreen and KeepScreenOn default to empty, false and true. They are not written in a
// fresh save, and the Screen text is trimmed on reading.
TEST_F(SettingsStoreTest, ScreenKeysReadAndWrittenOnlyWhenPresentOrChanged) {
  TDisplaySettings s = Load();
  EXPECT_EQ(s.Screen, "");
  EXPECT_FALSE(s.FullScreen);
  EXPECT_TRUE(s.KeepScreenOn);
  ASSERT_TRUE(Save(s));
  for (const char* key : {"Screen=", "FullScreen=", "KeepScreenOn="})
    EXPECT_EQ(Read().find(key), std::string::npos) << key;

  Write("[Settings]\r\nScreen= HDMI-1 \r\nFullScreen=ano\r\nKeepScreenOn=0\r\n");
  s = Load();
  EXPECT_EQ(s.Screen, "HDMI-1");
  EXPECT_TRUE(s.FullScreen);
  EXPECT_FALSE(s.KeepScreenOn);
  s.Screen = "2";
  ASSERT_TRUE(Save(s));
  // All three keys were present in the file, so all three are written back in this order.
  EXPECT_NE(Read().find("Screen=2\r\nFullScreen=1\r\nKeepScreenOn=0\r\n"), std::string::npos)
      << Read();

  // Changed from the defaults in a fresh file: written.
  fs::remove(file);
  s = Fresh();
  s.FullScreen = true;
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("FullScreen=1\r\n"), std::string::npos);
  // In a fresh file only the key that differs from its default is written.
  EXPECT_EQ(Read().find("KeepScreenOn="), std::string::npos);
}

namespace {

// The language is read before the window (ReadSettingsLanguage) and with the other keys;
// anything unknown stays Czech, and the key is written only once someone chose a language.
TEST_F(SettingsStoreTest, LanguageReadDefaultCzechAndWrittenOnlyWhenChosen) {
  // Both the full load and ReadSettingsLanguage trim and lower-case the text. Anything outside de,
  // pl, en, sk and cs gives "cs".
  TDisplaySettings s = Load();
  EXPECT_EQ(s.Language, "cs");
  EXPECT_EQ(ReadSettingsLanguage(file), "cs");  // no file yet
  ASSERT_TRUE(Save(s));
  EXPECT_EQ(Read().find("Language"), std::string::npos);
  for (auto [text, want] : {std::pair{"de", "de"}, std::pair{" PL ", "pl"}, std::pair{"En", "en"},
                            std::pair{"sk", "sk"}, std::pair{"cs", "cs"}, std::pair{"fr", "cs"},
                            std::pair{"cs_CZ", "cs"}, std::pair{"", "cs"}}) {
    Write(std::string("[Settings]\r\nLanguage=") + text + "\r\n");
    EXPECT_EQ(Load().Language, want) << text;
    EXPECT_EQ(ReadSettingsLanguage(file), want) << text;
  }
  fs::remove(file);
  s = Fresh();
  s.Language = "de";
  ASSERT_TRUE(SaveSettings(s, file));
  EXPECT_NE(Read().find("Language=de\r\n"), std::string::npos) << Read();
  EXPECT_EQ(Load().Language, "de");
  // A folder in place of the file: Czech, nothing thrown.
  fs::remove(file);
  fs::create_directory(file);
  // The folder case gives "cs" from ReadSettingsLanguage without throwing.
  EXPECT_EQ(ReadSettingsLanguage(file), "cs");
}

}  // namespace
