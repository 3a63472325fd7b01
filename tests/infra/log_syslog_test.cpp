/*
 * Tests the syslog log provider in four parts: the RFC 5424 text of one message, the byte
 * encodings a message can be sent in, the host and port forms a setting accepts, and the path from
 * an ini file through InitLogFromIni to UDP datagrams read on loopback. SysLogTest points the exe
 * path at a scratch folder, so the file log lands there, and installs an error table with code
 * 105. TearDown frees the global app log and resets both, so providers from one test do not leak
 * into the next. The pause test swaps in a fake tick source and a counting send function.
 */
#include "infra/log/log_provider_syslog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "infra/errors/error_texts.h"
#include "infra/files/app_paths.h"
#include "infra/ini/ini_file.h"
#include "infra/log/app_log.h"
#include "infra/log/log_init.h"
#include "infra/log/log_provider_file.h"
#include "infra/log/log_rq.h"
#include "infra/log_test_support.h"
#include "infra/text/code_page.h"

namespace {

// A UDP receiver on 127.0.0.1 with a free port.
class TUdpReceiver {
 public:
  TUdpReceiver() {
    fFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind pick a free port, and getsockname then reads back which one it chose.
    a.sin_port = 0;
    ::bind(fFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fFd, reinterpret_cast<sockaddr*>(&a), &len);
    fPort = ntohs(a.sin_port);
    // A two-second receive time-out makes Receive return an empty string instead of blocking when
    // nothing arrives.
    timeval tv{2, 0};
    ::setsockopt(fFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~TUdpReceiver() { ::close(fFd); }
  uint16_t Port() const { return fPort; }
  // One datagram, or "" after the time-out.
  std::string Receive() {
    char buf[65536];
    ssize_t n = ::recv(fFd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  bool NothingPending() {
    char buf[16];
    // MSG_DONTWAIT makes recv fail at once on an empty queue, so true means no datagram is waiting
    // right now.
    return ::recv(fFd, buf, sizeof buf, MSG_DONTWAIT) < 0;
  }

 private:
  int fFd = -1;
  uint16_t fPort = 0;
};

// Ini content as the settings file would carry it.
std::unique_ptr<TMemIniFileRQ> IniFrom(std::string& text) {
  return std::make_unique<TMemIniFileRQ>(&text);
}

class SysLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppExePathForTests(fDir.Str() + "TavroDisplay");
    TErrorTable table;
    ParseErrorTableText("105=Chyba IO u souboru %s\n", table);
    SetErrorTable(table);
  }
  void TearDown() override {
    AppLogFree();
    SetErrorTable({});
    SetAppExePathForTests("");
  }
  TScratchDir fDir;
};

}  // namespace

TEST(SysLogMessageTest, Rfc5424Layout) {
  TSysLogMsgRQ m;
  // The priority is facility times 8 plus severity, so the expected <11> with severity 3 means
  // facility 1.
  m.Severity = 3;
  m.AppName = "TavroDisplay";
  m.ProcID = "42";
  m.Content = "hello";
  m.TimeStamp = std::chrono::system_clock::from_time_t(1766496605);  // 2025-12-23 13:30:05 UTC
  EXPECT_EQ(m.BuildText(), "<11>1 2025-12-23T13:30:05Z - TavroDisplay 42 - - hello");
}

TEST(SysLogMessageTest, Encodings) {
  const std::string t = "čaj";
  EXPECT_EQ(EncodeSysLogText(t, sleUTF8), t);
  EXPECT_EQ(EncodeSysLogText(t, sleCP1250),
            "\xE8"
            "aj");
  EXPECT_EQ(EncodeSysLogText(t, sleOSDefault),
            "\xE8"
            "aj");
  // sleUnicode gives UTF-16 little-endian. č is U+010D, hence the bytes 0D 01, and each ASCII
  // letter is followed by a zero byte. The explicit length 6 keeps the embedded zeros in the
  // string.
  EXPECT_EQ(EncodeSysLogText(t, sleUnicode), std::string("\x0D\x01"
                                                         "a\0j\0",
                                                         6));
  // sle8bit has no byte for č, so it is replaced by a question mark.
  EXPECT_EQ(EncodeSysLogText(t, sle8bit), "?aj");
}

TEST(SysLogMessageTest, HostAddressForms) {
  struct Case {
    const char* value;
    const char* host;
    uint16_t port;
  } cases[] = {{"logger:1514", "logger", 1514}, {"logger", "logger", 514},
               {":600", "127.0.0.1", 600},      {"", "127.0.0.1", 514},
               {"[::1]:700", "::1", 700},       {"::1", "::1", 514}};
  for (const auto& c : cases) {
    TLogProviderSysLog p;
    p.SetHostAddress(c.value);
    EXPECT_EQ(p.Host(), c.host) << c.value;
    EXPECT_EQ(p.Port(), c.port) << c.value;
  }
}

TEST_F(SysLogTest, DatagramCarriesTheFileLineAndLevelsFollowLogToFileLevel) {
  TUdpReceiver rx;
  std::string ini =
      "[General]\r\nLogToFileLevel=3\r\nsysloghost=127.0.0.1:" + std::to_string(rx.Port()) +
      "\r\nsysloglevel=9\r\nsyslogoptions=Bogus, FULLTEXT\r\nsyslogencoding=utf8\r\n";
  // LogToFileLevel=3 caps sysloglevel=9. The unknown option word does not stop the set-up. utf8
  // sends UTF-8, while the file line is CP1250 and is converted below before comparing.
  InitLogFromIni(*IniFrom(ini), lifFileProvider, cdpApp_Log, "");
  AppLog(nullptr, 105, "čtení");
  std::string d = rx.Receive();
  std::string file = ReadAll(fDir.Path() / "Log" / "TavroDisplay.log");
  ASSERT_FALSE(file.empty());
  // Drops the trailing CR LF of the single line in the file.
  std::string line = file.substr(0, file.size() - 2);
  EXPECT_THAT(d,
              ::testing::MatchesRegex("<11>1 [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"
                                      " - TavroDisplay [0-9]+ - - .*"));
  // Each output stamps the message itself, so the milliseconds may differ by a tick; the
  // rest of the line is the file line to the byte.
  const std::string content = d.substr(d.find(" - - ") + 5);
  const std::string fileLine = Cp1250ToUtf8(line);
  EXPECT_THAT(content, ::testing::MatchesRegex("[0-9]{8} [0-9]{6} [0-9]{3} .*"));
  // The first 19 characters are the stamp: 8 date digits, a space, 6 time digits, a space and 3
  // millisecond digits. Only the text after the stamp must match byte for byte.
  EXPECT_EQ(content.substr(19), fileLine.substr(19));

  // sysloglevel=9 is overridden by LogToFileLevel=3: detail messages do not go out.
  AppLogP(nullptr, 0, "detail");
  AppLog(nullptr, 801, "info");
  d = rx.Receive();
  // Priority 14 is facility 1 times 8 plus severity 6, the informational level.
  EXPECT_EQ(d.substr(0, 5), "<14>1");
  EXPECT_NE(d.find("EInfo:[801]:"), std::string::npos);
  EXPECT_TRUE(rx.NothingPending());
}

TEST_F(SysLogTest, ContentOptions) {
  TUdpReceiver rx;
  TLogRQBase log;
  auto p = std::make_shared<TLogProviderSysLog>();
  p->SetHostAddress("127.0.0.1:" + std::to_string(rx.Port()));
  p->SetLevel(3);
  p->SetAppName("App");
  log.LogProviderAdd(p);
  log.SetLogInitInitialized(true);
  log.Log(nullptr, 105, "a");
  // With no options set, the content is the error-table text for code 105 with the message put in
  // for %s. The proc id is this process's pid.
  EXPECT_THAT(rx.Receive(), ::testing::EndsWith(" App " + std::to_string(::getpid()) +
                                                " - - Chyba IO u souboru a  "));
  p->SetOptions(sloDeltaPrefix);
  log.Log(nullptr, 0, "b");
  // With sloDeltaPrefix, the content starts with a five-digit number and a space before the
  // message.
  EXPECT_THAT(rx.Receive(), ::testing::MatchesRegex(".* - - [0-9]{5} b"));
}

TEST_F(SysLogTest, FailedSendPausesOneMinuteWithoutTouchingTheFileLog) {
  TFakeClock clock;
  // Port 0 cannot be sent to: a real failure of the socket layer.
  std::string ini = "[General]\r\nLogToFileLevel=3\r\nsysloghost=127.0.0.1:0\r\n";
  InitLogFromIni(*IniFrom(ini), lifFileProvider, cdpApp_Log, "");
  // Finds the syslog provider among the global log's providers, so the test can drive its clock
  // and its sender.
  TLogProviderSysLog* sys = nullptr;
  for (const auto& provider : *AppLogCreate().Providers())
    if (auto* s = dynamic_cast<TLogProviderSysLog*>(provider.get())) sys = s;
  ASSERT_NE(sys, nullptr);
  sys->SetTickSource(clock.TickFn());
  // The real send to port 0 fails, and the failure pauses the provider.
  AppLog(nullptr, 0, "first");
  EXPECT_TRUE(sys->IsPaused());

  int sends = 0;
  // From here on, sends only bump a counter, which shows whether the paused provider tries to send
  // at all.
  sys->SetSendFunction([&](const std::string&, uint16_t, const std::string&) {
    ++sends;
    return true;
  });
  // The pause began at tick 0 and lasts 60000 ticks. Tick 59999 is still inside it, and tick 60000
  // ends it.
  clock.tick = 59999;
  AppLog(nullptr, 0, "dropped during the pause");
  EXPECT_EQ(sends, 0);
  clock.tick = 60000;
  AppLog(nullptr, 0, "sent again");
  EXPECT_EQ(sends, 1);
  auto lines = SplitCrLf(ReadAll(fDir.Path() / "Log" / "TavroDisplay.log"));
  // All three messages reach the file whether syslog was paused or not.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(SysLogTest, WithoutSyslogHostThereIsNoSyslogProviderAndDefaultsKeepTheFileSilent) {
  std::string ini = "[General]\r\n";
  InitLogFromIni(*IniFrom(ini), lifFileProvider, cdpApp_Log, "");
  auto list = AppLogCreate().Providers();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_NE(dynamic_cast<TLogProviderFile*>((*list)[0].get()), nullptr);
  // The file provider's default level is 0.
  EXPECT_EQ((*list)[0]->Level(), 0);
  EXPECT_EQ(LogDir(), fDir.Str() + "Log/");
  AppLog(nullptr, 105, "x");
  AppLogP(nullptr, 0, "y");
  // At level 0, neither error 105 nor the detail line causes the Log folder to be created.
  EXPECT_FALSE(std::filesystem::exists(fDir.Path() / "Log"));
  // A repeated set-up reuses the file provider.
  InitLogFromIni(*IniFrom(ini), lifFileProvider, cdpApp_Log, "");
  EXPECT_EQ(AppLogCreate().Providers()->size(), 1u);
}
