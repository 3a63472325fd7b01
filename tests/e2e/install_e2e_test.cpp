// The installed programs: `cmake --install` into a temporary prefix whose bin/ is then made
// read-only, the programs run from there with temporary XDG folders (as a user of an
// installed package would run them), as `nobody`, through the systemd user unit's ExecStart
// line, and with a stand-in screen saver service on a private D-Bus session. The Debian
// package, when scripts/package has built it, is unpacked and checked.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/test_support.h"
#include "infra/tavro_version.h"

namespace fs = std::filesystem;
using testsupport::FreeUdpPort;
using testsupport::IniValue;
using testsupport::RunCommand;

namespace {

const std::string kBuild = TAVRO_BUILD_DIR;

// Reads the whole file as bytes, so the CRLF line ends of the settings file and the log survive
// for exact matches such as "Display: X\r\nY". A missing or unreadable file yields an empty
// string, which the screen-saver test relies on.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// mkdtemp fills in the six X characters in place, so the template must be a writable buffer; on
// failure the result is empty. mkdtemp creates the folder for its owner only, and the widened 0755
// mode lets `nobody` enter and read it.
std::string MakeTempDir(const char* tag) {
  std::string tmpl = std::string("/tmp/tavro_") + tag + "_XXXXXX";
  if (!mkdtemp(tmpl.data())) return {};
  fs::permissions(tmpl, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return tmpl;
}

// Looks the tool up through the shell's `command -v`; only exit status 0 counts as present.
bool Have(const std::string& tool) {
  int status = -1;
  RunCommand("command -v " + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Runs a bash script (errors stop it); output and error output together.
std::string Bash(const std::string& script, int* status) {
  // Each script gets its own temporary folder, and `set -u` is put first so that a use of an unset
  // variable ends the script.
  std::string file = MakeTempDir("script") + "/run.sh";
  std::ofstream(file) << "set -u\n" << script;
  std::string out = RunCommand("bash " + file + " 2>&1", status);
  // Removes the whole temporary folder, not just the script file.
  fs::remove_all(fs::path(file).parent_path());
  return out;
}

// One installation serves the whole suite, while every test gets a fresh home, so the XDG
// settings, logs and autostart entries of one test cannot leak into another.
class InstalledTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test; the prefix, the install output and the success flag
  // it fills are static for that reason.
  static void SetUpTestSuite() {
    sPrefix = MakeTempDir("prefix");
    int status = -1;
    sInstallOutput =
        RunCommand("cmake --install '" + kBuild + "' --prefix '" + sPrefix + "' 2>&1", &status);
    // A failed install is recorded, not asserted, so each test then fails in SetUp with the cmake
    // output attached.
    sInstalled = status == 0;
    // Nobody may write the program's folder: the data folders must go elsewhere.
    RunCommand("chmod -R a-w '" + sPrefix + "/bin'");
  }
  static void TearDownTestSuite() {
    // Write permission comes back first, since entries inside the read-only bin folder cannot be
    // unlinked without it.
    RunCommand("chmod -R u+w '" + sPrefix + "'");
    fs::remove_all(sPrefix);
  }
  void SetUp() override {
    ASSERT_TRUE(sInstalled) << sInstallOutput;
    fHome = MakeTempDir("home");
  }
  void TearDown() override { fs::remove_all(fHome); }

  std::string Bin(const std::string& program) const { return sPrefix + "/bin/" + program; }
  // Ends in a slash because callers append file names directly and compare the path with the
  // display's --help text.
  std::string ConfigDir() const { return fHome + "/config/TavroDisplay/Settings/"; }
  std::string LogFile() const { return fHome + "/state/TavroDisplay/Log/TavroDisplay.log"; }
  // Environment of an installed run: temporary XDG folders, no screen.
  std::string Env() const {
    // Every path is single-quoted and the string ends in a space, so the program path can be
    // appended straight after it.
    return "env HOME='" + fHome + "' XDG_CONFIG_HOME='" + fHome + "/config' XDG_STATE_HOME='" +
           fHome + "/state' QT_QPA_PLATFORM=offscreen ";
  }
  void WriteSettings(const std::string& text) const {
    // The folders are created here because the display has not yet run in the fresh home; binary
    // mode keeps the "\r\n" line ends as written.
    fs::create_directories(ConfigDir());
    std::ofstream(ConfigDir() + "TavroDisplay.ini", std::ios::binary) << text;
  }
  // Starts `command` in the background, waits for `ready` in the log, runs `between`, sends
  // SIGTERM and prints "exit=<status>".
  // With `ownSessionBus` the whole script runs inside dbus-run-session, so the signal reaches
  // the display itself (killing dbus-run-session would leave the display running).
  std::string RunDisplay(const std::string& command, const std::string& ready,
                         const std::string& between, int* status,
                         bool ownSessionBus = false) const {
    // Trace: the command starts in the background and $! keeps its pid. The log is polled up to
    // 300 times, 0.1 s apart (about 30 s), with grep errors hidden until the log exists. Then
    // `between` runs and SIGTERM is sent. `wait` returns the display's exit status, which is
    // printed as "exit=N" for the tests to find. If `ready` never appears, the script still goes
    // on after the polling ends.
    const std::string script = command + " > '" + fHome + "/display.out' 2>&1 &\n" + "pid=$!\n" +
                               "for i in $(seq 300); do grep -qF '" + ready + "' '" + LogFile() +
                               "' 2>/dev/null && break; sleep 0.1; done\n" + between +
                               "\nkill -TERM $pid\n" + "wait $pid; echo exit=$?\n";
    if (!ownSessionBus) return Bash(script, status);
    // The script is kept in the home folder so that the bash started by dbus-run-session can read
    // it; Bash wraps that call in a script of its own.
    std::ofstream(fHome + "/run.sh") << script;
    return Bash("dbus-run-session -- bash '" + fHome + "/run.sh'", status);
  }

  // Script lines: the installed tavro-send sends `text` until the display has shown it (the
  // server starts a moment after the window).
  std::string SendUntilShown(uint16_t port, const std::string& text) const {
    // The log shows each word on its own line, so only the first word is searched for. For
    // "INSTALLED HELLO" the loop greps "Display: INSTALLED". It tries up to 50 times, 0.2 s apart.
    // The text goes in unquoted, so each word reaches tavro-send as a separate argument.
    const std::string first = text.substr(0, text.find(' '));
    return "for i in $(seq 50); do " + Bin("tavro-send") +
           " text --udp 127.0.0.1:" + std::to_string(port) + " " + text +
           " >/dev/null; grep -qF 'Display: " + first + "' '" + LogFile() +
           "' && break; sleep 0.2; done";
  }

  static std::string sPrefix;
  static std::string sInstallOutput;
  static bool sInstalled;
  std::string fHome;
};

// Out-of-class definitions of the suite's static members; sInstalled starts false until
// SetUpTestSuite sets it.
std::string InstalledTest::sPrefix;
std::string InstalledTest::sInstallOutput;
bool InstalledTest::sInstalled = false;

TEST_F(InstalledTest, ProgramsAnswerVersionAndHelp) {
  const std::string version = kTavroVersion;
  // Each program must print exactly its name, a space, the version and a newline, and its help
  // must mention --version.
  for (const char* program : {"TavroDisplay", "tavro-send", "tavro-secfile"}) {
    int status = -1;
    std::string out = RunCommand(Env() + Bin(program) + " --version", &status);
    EXPECT_EQ(status, 0) << program;
    EXPECT_EQ(out, std::string(program) + " " + version + "\n");
    out = RunCommand(Env() + Bin(program) + " --help", &status);
    EXPECT_EQ(status, 0) << program;
    EXPECT_NE(out.find("--version"), std::string::npos) << program << out;
  }
  int status = -1;
  // Only the display's help states its mode and its folders, and those folders follow from the XDG
  // variables that Env sets.
  std::string help = RunCommand(Env() + Bin("TavroDisplay") + " --help", &status);
  EXPECT_NE(help.find("installed mode"), std::string::npos) << help;
  EXPECT_NE(help.find("settings and security file: " + ConfigDir()), std::string::npos) << help;
  EXPECT_NE(help.find("log: " + fHome + "/state/TavroDisplay/Log/"), std::string::npos) << help;
}

TEST_F(InstalledTest, DisplayReceivesADatagramAndKeepsItsFilesInTheXdgFolders) {
  const uint16_t port = FreeUdpPort();
  // The comment line checks that the display keeps what it finds in the file when it writes its
  // settings back on exit.
  WriteSettings("; kept\r\n[General]\r\nLogToFileLevel=9\r\n");
  int status = -1;
  std::string out =
      RunDisplay(Env() + Bin("TavroDisplay") + " -port=" + std::to_string(port) +
                     " -discport=" + std::to_string(FreeUdpPort()),
                 "Folders (installed", SendUntilShown(port, "INSTALLED HELLO"), &status);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out << ReadFile(fHome + "/display.out");
  const std::string log = ReadFile(LogFile());
  EXPECT_NE(log.find("Display: INSTALLED\r\nHELLO"), std::string::npos) << log;
  const std::string ini = ReadFile(ConfigDir() + "TavroDisplay.ini");
  EXPECT_NE(ini.find("; kept"), std::string::npos) << ini;
  // The saved ServerPort must not become the -port value given on the command line.
  EXPECT_EQ(IniValue(ini, "Settings", "ServerPort"), "9110") << ini;  // -port was for one run
  // A Width key under the form's section shows that the window state was written to the XDG
  // settings file.
  EXPECT_NE(IniValue(ini, "Forms\\TavroDspFrm", "Width"), "<missing>") << ini;
  EXPECT_TRUE(fs::is_directory(fHome + "/state/TavroDisplay/LocalData"));
  // Nothing may appear next to the read-only installed binary.
  for (const char* sub : {"Settings", "Log", "LocalData"})
    EXPECT_FALSE(fs::exists(sPrefix + "/bin/" + sub)) << sub;
}

TEST_F(InstalledTest, RunsAsNobodyWithItsOwnFolders) {
  if (!Have("setpriv")) GTEST_SKIP() << "setpriv missing";
  // The first chown hands the fresh home to `nobody`; the second one is needed because
  // WriteSettings then creates the config folders and file as the test's own user.
  RunCommand("chown -R nobody:nogroup '" + fHome + "'");
  // Switches the real and effective user and group and drops the supplementary groups, so the
  // display runs with nobody's rights only.
  const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  const uint16_t port = FreeUdpPort();
  WriteSettings("[General]\r\nLogToFileLevel=9\r\n");
  RunCommand("chown -R nobody:nogroup '" + fHome + "'");
  int status = -1;
  std::string out =
      RunDisplay(asNobody + Env() + Bin("TavroDisplay") + " -port=" + std::to_string(port) +
                     " -discport=" + std::to_string(FreeUdpPort()),
                 "Folders (installed", SendUntilShown(port, "NOBODY HERE"), &status);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out << ReadFile(fHome + "/display.out");
  EXPECT_NE(ReadFile(LogFile()).find("Display: NOBODY\r\nHERE"), std::string::npos);
  EXPECT_NE(ReadFile(ConfigDir() + "TavroDisplay.ini").find("[Forms\\TavroDspFrm]"),
            std::string::npos);
  // stat's %U prints the owner's name, which must not be root.
  EXPECT_NE(RunCommand("stat -c %U '" + ConfigDir() + "TavroDisplay.ini'"), "root\n");

  // A copy of the program alone in a folder: portable when its user may write there,
  // installed (XDG folders) when not.
  const std::string lone = MakeTempDir("lone");
  fs::copy_file(Bin("TavroDisplay"), lone + "/TavroDisplay");
  std::string help = RunCommand(asNobody + Env() + lone + "/TavroDisplay --help", &status);
  EXPECT_NE(help.find("is not writable"), std::string::npos) << help;
  EXPECT_NE(help.find("settings and security file: " + ConfigDir()), std::string::npos);
  RunCommand("chown nobody:nogroup '" + lone + "'");
  help = RunCommand(asNobody + Env() + lone + "/TavroDisplay --help", &status);
  EXPECT_NE(help.find("portable"), std::string::npos) << help;
  EXPECT_NE(help.find("settings and security file: " + lone + "/Settings/"), std::string::npos);
  fs::remove_all(lone);
}

TEST_F(InstalledTest, DesktopFilesManPagesIconsAndDocs) {
  const std::string share = sPrefix + "/share/";
  // Each literal becomes a std::string, so it can be appended to the share path.
  for (const std::string f :
       {"applications/tavrodisplay.desktop", "icons/hicolor/scalable/apps/tavrodisplay.svg",
        "icons/hicolor/48x48/apps/tavrodisplay.png", "icons/hicolor/256x256/apps/tavrodisplay.png",
        "man/man1/TavroDisplay.1.gz", "man/man1/tavro-send.1.gz", "man/man1/tavro-secfile.1.gz",
        "doc/tavrodisplay/README.md", "doc/tavrodisplay/copyright",
        "doc/tavrodisplay/docs/tavro-send.md", "doc/tavrodisplay/docs/pole-commands.md",
        "doc/tavrodisplay/docs/screenshot-settings.png", "systemd/user/tavrodisplay.service",
        "tavrodisplay/TavroDisplay.ini.example"})
    EXPECT_TRUE(fs::is_regular_file(share + f)) << f;
  int status = -1;
  std::string man = RunCommand("zcat '" + share + "man/man1/TavroDisplay.1.gz'", &status);
  EXPECT_NE(man.find("-fullscreen"), std::string::npos);
  EXPECT_NE(man.find(kTavroVersion), std::string::npos);
  // Where the files are and what the environment changes, for every program.
  for (const char* prog : {"TavroDisplay", "tavro-send", "tavro-secfile"}) {
    const std::string page = RunCommand("zcat '" + share + "man/man1/" + prog + ".1.gz'", &status);
    // Roff section markers; every man page must describe its files, its environment and related
    // pages.
    for (const char* section : {".SH FILES", ".SH ENVIRONMENT", "SEE ALSO"})
      EXPECT_NE(page.find(section), std::string::npos) << prog << ": " << section;
  }
  EXPECT_NE(man.find("TavroDisplay.log"), std::string::npos);
  EXPECT_NE(man.find("QT_LOGGING_RULES"), std::string::npos);
  // The validator is optional; when it is present, it must exit 0 and print nothing.
  if (Have("desktop-file-validate")) {
    std::string out = RunCommand(
        "desktop-file-validate '" + share + "applications/tavrodisplay.desktop' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
  }
}

TEST_F(InstalledTest, AutostartEntryIsWrittenValidAndRemoved) {
  int status = -1;
  std::string out = RunCommand(Env() + Bin("TavroDisplay") + " --install-autostart", &status);
  EXPECT_EQ(status, 0) << out;
  // The entry lands under XDG_CONFIG_HOME, that is the temporary config folder of Env.
  const std::string file = fHome + "/config/autostart/TavroDisplay.desktop";
  ASSERT_TRUE(fs::exists(file)) << out;
  // With no extra options, the Exec line is exactly the installed binary path followed by a
  // newline.
  EXPECT_NE(ReadFile(file).find("Exec=" + Bin("TavroDisplay") + "\n"), std::string::npos);
  if (Have("desktop-file-validate")) {
    out = RunCommand("desktop-file-validate '" + file + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
  }
  // The screen options of the command line start the display the same way at login; the
  // access code never lands in the plain file.
  out = RunCommand(Env() + Bin("TavroDisplay") +
                       " --install-autostart -screen=HDMI-2 -fullscreen -code=123-456 2>&1",
                   &status);
  EXPECT_EQ(status, 0) << out;
  const std::string entry = ReadFile(file);
  EXPECT_NE(entry.find("Exec=" + Bin("TavroDisplay") + " -screen=HDMI-2 -fullscreen\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(entry.find("123-456"), std::string::npos) << entry;
  EXPECT_NE(out.find("-code= is not written"), std::string::npos) << out;
  // A bad value would fail at every login: refused, the entry stays as it was.
  out = RunCommand(Env() + Bin("TavroDisplay") + " --install-autostart -port=99999 2>&1", &status);
  // Exit status 2 means the value was refused, and the file must be byte-for-byte the entry
  // written before.
  EXPECT_EQ(status, 2) << out;
  EXPECT_EQ(ReadFile(file), entry);
  out = RunCommand(Env() + Bin("TavroDisplay") + " --remove-autostart", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(InstalledTest, UserUnitVerifiesAndItsExecStartStopsCleanlyOnSigterm) {
  const std::string unit = sPrefix + "/share/systemd/user/tavrodisplay.service";
  const std::string text = ReadFile(unit);
  std::smatch m;
  // Captures the value of the ExecStart line, which needs a newline before and after it to match.
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\nExecStart=([^\n]*)\n"))) << text;
  const std::string execStart = m[1];
  // The installed unit must name the binary in the temporary prefix, so the path is filled in at
  // install time.
  EXPECT_EQ(execStart, Bin("TavroDisplay"));
  EXPECT_NE(text.find("\nRestart=on-failure\n"), std::string::npos);
  int status = -1;
  if (Have("systemd-analyze")) {
    // The user manager's checks need a runtime folder; the man page is not installed where
    // man looks (a temporary prefix), so that check is left out.
    fs::create_directories(fHome + "/runtime");
    // The runtime folder gets owner-only permissions.
    fs::permissions(fHome + "/runtime", fs::perms::owner_all);
    std::string out =
        RunCommand("XDG_RUNTIME_DIR='" + fHome +
                       "/runtime' systemd-analyze --user --man=no verify '" + unit + "' 2>&1",
                   &status);
    EXPECT_EQ(status, 0) << out;
  }
  // No user manager runs in the test environment: the ExecStart line is run directly and
  // stopped the way systemd stops it (SIGTERM to the main process).
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  // The unit's command is run as written, with Env in front; `sleep 1` keeps it running for a
  // moment before SIGTERM, and exit 0 shows the stop counts as clean.
  std::string out = RunDisplay(Env() + execStart + " -discport=" + std::to_string(FreeUdpPort()),
                               "Folders (installed", "sleep 1", &status);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out << ReadFile(fHome + "/display.out");
  EXPECT_NE(ReadFile(ConfigDir() + "TavroDisplay.ini").find("[Forms\\TavroDspFrm]"),
            std::string::npos);
}

TEST_F(InstalledTest, ScreenSaverIsInhibitedWhileRunningAndReleasedAtExit) {
  if (!Have("dbus-run-session")) GTEST_SKIP() << "dbus-run-session missing";
  const std::string record = fHome + "/calls.txt";
  // On a private session bus: the stand-in service, then the display, stopped by SIGTERM.
  auto runSession = [&] {
    std::ofstream(fHome + "/session.sh")
        << kBuild + "/tavro_stub_screensaver '" + record + "' > '" + fHome + "/stub.out' 2>&1 &\n"
        << "spid=$!\n"
        << "for i in $(seq 100); do grep -q ready '" + fHome +
               "/stub.out' && break; sleep 0.1; done\n"
        << Env() + Bin("TavroDisplay") + " -discport=" + std::to_string(FreeUdpPort()) + " > '" +
               fHome + "/display.out' 2>&1 &\n"
        << "dpid=$!\n"
        << "for i in $(seq 300); do grep -qF 'Screen saver:' '" + LogFile() +
               "' 2>/dev/null && break; sleep 0.1; done\n"
        << "sleep 0.5\nkill -TERM $dpid\nwait $dpid\necho display=$?\nkill $spid\n";
    int status = -1;
    // Both processes run inside dbus-run-session, so they share a private session bus that ends
    // with the script.
    return Bash("dbus-run-session -- bash '" + fHome + "/session.sh'", &status);
  };
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  std::string out = runSession();
  EXPECT_NE(out.find("display=0"), std::string::npos) << out << ReadFile(fHome + "/display.out");
  const std::string calls = ReadFile(record);
  EXPECT_NE(calls.find("Inhibit TavroDisplay | "), std::string::npos) << calls << out;
  // The cookie returned by Inhibit must come back in the UnInhibit call at exit, and the log must
  // name the same cookie.
  EXPECT_NE(calls.find("-> 4711\nUnInhibit 4711\n"), std::string::npos) << calls;
  EXPECT_NE(ReadFile(LogFile()).find("blanking inhibited (cookie 4711)"), std::string::npos);

  // KeepScreenOn=0: the service is not asked.
  fs::remove(record);
  fs::remove(LogFile());
  WriteSettings("[Settings]\r\nKeepScreenOn=0\r\n[General]\r\nLogToFileLevel=3\r\n");
  {
    // Nothing logs "Screen saver:" now: wait on the folder lines instead.
    std::ofstream(fHome + "/session.sh")
        << kBuild + "/tavro_stub_screensaver '" + record + "' > /dev/null 2>&1 &\nspid=$!\n"
        << Env() + Bin("TavroDisplay") + " -discport=" + std::to_string(FreeUdpPort()) +
               " > /dev/null 2>&1 &\ndpid=$!\n"
        << "for i in $(seq 300); do grep -qF 'Folders (' '" + LogFile() +
               "' 2>/dev/null && break; sleep 0.1; done\n"
        << "sleep 1\nkill -TERM $dpid\nwait $dpid\necho display=$?\nkill $spid\n";
  }
  int status = -1;
  out = Bash("dbus-run-session -- bash '" + fHome + "/session.sh'", &status);
  EXPECT_NE(out.find("display=0"), std::string::npos) << out;
  // ReadFile gives an empty string both when the record file is missing and when it is empty, so
  // either way counts as no call.
  EXPECT_EQ(ReadFile(record), "");
  EXPECT_EQ(ReadFile(LogFile()).find("Screen saver:"), std::string::npos);
}

TEST_F(InstalledTest, NoScreenSaverServiceIsLoggedOnce) {
  if (!Have("dbus-run-session")) GTEST_SKIP() << "dbus-run-session missing";
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  int status = -1;
  std::string out =
      RunDisplay(Env() + Bin("TavroDisplay") + " -discport=" + std::to_string(FreeUdpPort()),
                 "Screen saver:", "", &status, /*ownSessionBus=*/true);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  const std::string log = ReadFile(LogFile());
  size_t first = log.find("no org.freedesktop.ScreenSaver service");
  ASSERT_NE(first, std::string::npos) << log << out;
  // A second search starting just after the first match must find nothing, so the line is logged
  // exactly once.
  EXPECT_EQ(log.find("no org.freedesktop.ScreenSaver service", first + 1), std::string::npos);
}

TEST_F(InstalledTest, ScreenOptionsListAndRefuseBadValues) {
  int status = -1;
  std::string out = RunCommand(Env() + Bin("TavroDisplay") + " --list-screens", &status);
  EXPECT_EQ(status, 0) << out;
  // The first listed screen must be numbered 1, sit at position +0+0 and be marked primary.
  EXPECT_TRUE(std::regex_search(out, std::regex("^1: .+ \\d+x\\d+\\+0\\+0 \\(primary\\)\n")))
      << out;
  // An empty value, 0 and a missing value must each end with status 2. The redirections send
  // stderr into the captured output and throw stdout away.
  for (const char* bad : {"-screen=", "-screen=0", "-screen"}) {
    std::string err =
        RunCommand(Env() + Bin("TavroDisplay") + " " + bad + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 2) << bad;
    EXPECT_NE(err.find("TavroDisplay: -screen"), std::string::npos) << bad << ": " << err;
  }
}

TEST_F(InstalledTest, MessageBoxTextsAndErrorsAlsoGoToStderr) {
  // A port someone else holds: the start fails with a message box.
  int blocker = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  WriteSettings("[General]\r\nLogToFileLevel=3\r\n");
  int status = -1;
  // The ready marker is the message-box text with the port. `between` is empty, so SIGTERM follows
  // as soon as the message is logged.
  std::string out = RunDisplay(Env() + Bin("TavroDisplay") + " -port=" + port +
                                   " -discport=" + std::to_string(FreeUdpPort()),
                               "Nelze aktivovat UDP server na portu " + port, "", &status);
  // The socket stays bound until the display has stopped.
  close(blocker);
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  // display.out captured the display's stdout and stderr together, and the message must appear
  // there prefixed with the program name.
  const std::string stderrText = ReadFile(fHome + "/display.out");
  EXPECT_NE(stderrText.find("TavroDisplay: Nelze aktivovat UDP server na portu " + port),
            std::string::npos)
      << stderrText;
}

// The package scripts/package builds; skipped until it exists, since building it belongs to
// the packaging step, not to every test run.
TEST(DebianPackage, UnpacksWithTheProgramsAndDependencies) {
  // The package name is built from the version and the amd64 architecture.
  const std::string deb = kBuild + "/tavrodisplay_" + std::string(kTavroVersion) + "_amd64.deb";
  if (!fs::exists(deb)) GTEST_SKIP() << deb << " not built (scripts/package)";
  const std::string dir = MakeTempDir("deb");
  int status = -1;
  // dpkg -x only unpacks the package's files into the folder; nothing is installed.
  std::string out = RunCommand("dpkg -x '" + deb + "' '" + dir + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  for (const std::string f :
       {"usr/bin/TavroDisplay", "usr/bin/tavro-send", "usr/bin/tavro-secfile",
        "usr/share/applications/tavrodisplay.desktop",
        "usr/share/icons/hicolor/scalable/apps/tavrodisplay.svg",
        "usr/share/icons/hicolor/64x64/apps/tavrodisplay.png",
        "usr/share/man/man1/TavroDisplay.1.gz", "usr/share/man/man1/tavro-send.1.gz",
        "usr/share/man/man1/tavro-secfile.1.gz", "usr/share/doc/tavrodisplay/copyright",
        "usr/share/doc/tavrodisplay/changelog.gz", "usr/share/doc/tavrodisplay/README.md",
        "usr/share/tavrodisplay/TavroDisplay.ini.example",
        "usr/share/systemd/user/tavrodisplay.service"})
    EXPECT_TRUE(fs::is_regular_file(dir + "/" + f)) << f;
  // Unlike the temporary install, the packaged unit must point at /usr/bin.
  EXPECT_NE(ReadFile(dir + "/usr/share/systemd/user/tavrodisplay.service")
                .find("ExecStart=/usr/bin/TavroDisplay\n"),
            std::string::npos);
  out = RunCommand("'" + dir + "/usr/bin/TavroDisplay' --version", &status);
  EXPECT_EQ(out, std::string("TavroDisplay ") + kTavroVersion + "\n");

  // dpkg-deb -f prints one control field of the package; each listed library must be named in
  // Depends.
  const std::string depends = RunCommand("dpkg-deb -f '" + deb + "' Depends", &status);
  for (const char* lib :
       {"libc6", "libssl3", "libpugixml1v5", "libqt6widgets6", "libqt6webenginewidgets6",
        "libqt6dbus6", "libqt6webenginecore6-bin", "libwayland-client0"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;
  EXPECT_NE(RunCommand("dpkg-deb -f '" + deb + "' Recommends", &status).find("qt6-wayland"),
            std::string::npos);
  EXPECT_EQ(RunCommand("dpkg-deb -f '" + deb + "' Version", &status),
            std::string(kTavroVersion) + "\n");
  fs::remove_all(dir);
}

}  // namespace
