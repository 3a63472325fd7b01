/*
 * Checks how TLogRQBase turns a message into a line and hands it to its providers. The tests cover
 * stamp and delta formats, control-character encoding, cutting to a UTF-16 unit count, and error
 * prefixes from an error table. They also cover level filtering, forced options and switches, and
 * display providers. TCaptureProvider records the lines it receives; the fixture gives it a fake
 * clock and a two-entry error table, which TearDown clears because the table is shared between
 * tests. Later tests use providers that log from inside their output, throw or block during
 * removal, plus the process-wide AppLog entry points under several threads.
 */
#include "infra/log/log_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "infra/errors/error_texts.h"
#include "infra/log/app_log.h"
#include "infra/log/log_rq.h"
#include "infra/log_test_support.h"

using namespace std::chrono_literals;

namespace {

class LogLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TErrorTable table;
    // Code 105 has a %s, which the message text replaces; 801 has none, so the message is added
    // after its text, as PrefixesEncodingAndCut shows.
    ParseErrorTableText("105=Chyba IO u souboru %s\n801=Spojení bylo ukončeno\n", table);
    SetErrorTable(table);
    fClock.now = LocalTime(2025, 12, 23, 14, 30, 5, 42);
    fProvider = std::make_shared<TCaptureProvider>();
    fProvider->SetClock(fClock.NowFn());
    fProvider->SetLevel(3);
    fLog.LogProviderAdd(fProvider);
    fLog.SetLogInitInitialized(true);
  }
  void TearDown() override { SetErrorTable({}); }

  TFakeClock fClock;
  TLogRQBase fLog;
  std::shared_ptr<TCaptureProvider> fProvider;
};

}  // namespace

TEST(LogFormatTest, DateTimeAndDeltaFormats) {
  TLogTime t = LocalTime(2025, 12, 23, 14, 30, 5, 42);
  EXPECT_EQ(FormatLogDateTime("YYYYMMDD HHNNSS ZZZ", t), "20251223 143005 042");
  EXPECT_EQ(FormatLogDateTime("yyyymmdd_hhnnss_zzz", t), "20251223_143005_042");
  EXPECT_EQ(FormatLogDateTime("HHNNSS ZZZ", LocalTime(2025, 1, 2, 3, 4, 5, 6)), "030405 006");
  EXPECT_EQ(FormatLogDelta("%.5d", 0), "00000");
  EXPECT_EQ(FormatLogDelta("%.5d", 1500), "01500");
  // %.5d pads to five digits but never cuts, so 123456 keeps six.
  EXPECT_EQ(FormatLogDelta("%.5d", 123456), "123456");
  EXPECT_EQ(LogDeltaMs(TLogTime{}, t), 0);
  // 1,499,600 microseconds round to 1500 ms rather than truncate to 1499.
  EXPECT_EQ(LogDeltaMs(t, t + 1499600us), 1500);
}

TEST(LogFormatTest, ControlCharactersAreEncoded) {
  // Each control byte and '$' itself become '$' plus two hex digits, so a literal '$' cannot be
  // taken for an escape; the NoTabCRLF variant leaves tab, LF and CR as they are.
  EXPECT_EQ(EncodeLogText("a\x1B"
                          "b$c",
                          tctHexAnsi_0_31_NoTabCRLF),
            "a$1Bb$24c");
  EXPECT_EQ(EncodeLogText("t\tl\nc\r", tctHexAnsi_0_31_NoTabCRLF), "t\tl\nc\r");
  EXPECT_EQ(EncodeLogText(std::string("\0\x1F", 2), tctHexAnsi_0_31_NoTabCRLF), "$00$1F");
  EXPECT_EQ(EncodeLogText("t\tl\n", tctHexAnsi_0_31), "t$09l$0A");
  EXPECT_EQ(EncodeLogText("ž$\x1B", tctNone), "ž$\x1B");
  // Bytes above 0x7F are never encoded, so UTF-8 text passes whole.
  EXPECT_EQ(EncodeLogText("žluť", tctHexAnsi_0_31_NoTabCRLF), "žluť");
}

TEST(LogFormatTest, CutCountsUtf16UnitsAndKeepsCharactersWhole) {
  // Counts UTF-16 units, not bytes: each 'č' is two UTF-8 bytes but one unit, so "ččč" is six
  // bytes.
  EXPECT_EQ(CutToUtf16Units("abcdef", 4), "abcd");
  EXPECT_EQ(CutToUtf16Units("čččč", 3), "ččč");
  // The emoji needs two units, so with room for only one more after 'a' it is left out whole; a
  // negative limit means no cut.
  EXPECT_EQ(CutToUtf16Units("a\xF0\x9F\x98\x80"
                            "b",
                            2),
            "a");  // a surrogate pair is not split
  EXPECT_EQ(CutToUtf16Units("abc", -1), "abc");
}

TEST_F(LogLineTest, FileLineLayout) {
  fLog.Log(nullptr, 105, "ST1:Exception abc");
  ASSERT_EQ(fProvider->Lines().size(), 1u);
  // Code 105 adds "Error:[105]:" and the table text with the message in place of %s, followed by
  // two blanks.
  EXPECT_EQ(fProvider->Lines()[0],
            "20251223 143005 042 00000 Error:[105]:Chyba IO u souboru ST1:Exception abc  ");
}

TEST_F(LogLineTest, DeltasBetweenWrittenLines) {
  fLog.Log(nullptr, 0, "a");
  fClock.now += 1500ms;
  fLog.Log(nullptr, 0, "b");
  fClock.now += 10ms;
  // A line that is not written leaves the base at b, so c's delta is 10 + 123446 = 123456 ms.
  fLog.LogP(nullptr, 0, "skipped, does not move the delta base");
  fClock.now += 123446ms;
  fLog.Log(nullptr, 0, "c");
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(20), "00000 a");
  EXPECT_EQ(lines[1].substr(20), "01500 b");
  EXPECT_EQ(lines[2].substr(20), "123456 c");
}

TEST_F(LogLineTest, PrefixesEncodingAndCut) {
  fLog.Log(nullptr, 801, "x");
  fLog.Log(nullptr, 105, "");
  fLog.Log(nullptr, 10201001, "e");
  fLog.Log(nullptr, -5, "negative info, no prefix");
  fLog.Log(nullptr, 0, "esc\x1B and $");
  fLog.Log(nullptr, 0, std::string(3000, 'x'));
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 6u);
  const size_t body = 26;  // "20251223 143005 042 00000 "
  // Code 801 gives an "EInfo" prefix; 10201001, which has no table entry, shows as E2010.01, and a
  // negative code gets no prefix.
  EXPECT_EQ(lines[0].substr(body), "EInfo:[801]:Spojení bylo ukončeno x ");
  EXPECT_EQ(lines[1].substr(body), "Error:[105]:Chyba IO u souboru ");
  EXPECT_EQ(lines[2].substr(body), "Error:[E2010.01]:e  ");
  EXPECT_EQ(lines[3].substr(body), "negative info, no prefix");
  EXPECT_EQ(lines[4].substr(body), "esc$1B and $24");
  // The 3000 characters are cut to 1024.
  EXPECT_EQ(lines[5].substr(body), std::string(1024, 'x'));
}

TEST_F(LogLineTest, EncodedTextIsCutAgain) {
  fLog.Log(nullptr, 0, std::string(1000, '\x1B'));
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 1u);
  // 1000 escape bytes encode to 3000 characters, so the cut is applied after encoding too, leaving
  // 1024 after the 26-character stamp and delta.
  EXPECT_EQ(lines[0].size(), 26u + 1024u);
}

TEST_F(LogLineTest, LevelsDecideWhatIsWritten) {
  struct Case {
    int level;
    size_t written;  // of one level-3 and one level-9 message
  } cases[] = {{0, 0}, {3, 1}, {8, 1}, {9, 2}};
  for (const auto& c : cases) {
    auto p = std::make_shared<TCaptureProvider>();
    TLogRQBase log;
    log.LogProviderAdd(p);
    log.SetLogInitInitialized(true);
    // Level 3 or more writes Log lines and level 9 also LogP lines; 0 writes neither.
    log.LogProviders_SetLogLevel(lftFile, static_cast<uint8_t>(c.level));
    log.Log(nullptr, 0, "normal");
    log.LogP(nullptr, 0, "detail");
    EXPECT_EQ(p->Lines().size(), c.written) << "level " << c.level;
  }
}

TEST_F(LogLineTest, ForcedOptionsErrorsOnlyAndSwitches) {
  fProvider->SetLevel(0);
  // LogAlways gets through even at level 0.
  fLog.LogAlways(nullptr, 0, "always");
  fLog.LogOpts(nullptr, 0, "never", 0, ldoForceFileOff);
  fProvider->SetLevel(9);
  // Only error codes pass: 0 and 801 are dropped, 105 is kept.
  fProvider->SetProviderOpts(kLogProviderErrorsOnly);
  fLog.Log(nullptr, 0, "no error");
  fLog.Log(nullptr, 801, "info");
  fLog.Log(nullptr, 105, "err");
  fProvider->SetProviderOpts(0);
  fProvider->RT_Log_Disable();
  fLog.Log(nullptr, 0, "provider disabled");
  fProvider->RT_Log_Enable();
  fProvider->RT_Log_Enable();  // never below 0
  fLog.DisableLogTemporary();
  fLog.Log(nullptr, 0, "log disabled");
  fLog.EnableTemporaryDisabledLog();
  // While the log is marked uninitialized, every message is dropped.
  fLog.SetLogInitInitialized(false);
  fLog.Log(nullptr, 0, "log off");
  fLog.SetLogInitInitialized(true);
  fLog.Log(nullptr, 0, "back");
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("always"), std::string::npos);
  EXPECT_NE(lines[1].find("Error:[105]:"), std::string::npos);
  EXPECT_NE(lines[2].find("back"), std::string::npos);
}

TEST_F(LogLineTest, DisplayKindProviderFollowsItsLinesMode) {
  auto d = std::make_shared<TCaptureProvider>(lftDisplay);
  d->SetClock(fClock.NowFn());
  fLog.LogProviderAdd(d);
  // A display provider starts at level 5 rather than the level given to file providers.
  EXPECT_EQ(d->Level(), 5);
  fLog.Log(nullptr, 0, "mode 0: nothing");
  // Mode 0 writes nothing; mode 1 writes lines up to level 5 with a time-only stamp; mode 2 writes
  // only errors; ldoForceDisplayOn writes a line whatever the mode or level.
  d->SetDisplayLogLines(1);
  fLog.Log(nullptr, 0, "shown");
  fLog.LogP(nullptr, 0, "level 9 above 5");
  d->SetDisplayLogLines(2);
  fLog.Log(nullptr, 0, "not an error");
  fLog.Log(nullptr, 105, "error");
  fLog.LogOpts(nullptr, 0, "forced", 9, ldoForceDisplayOn);
  auto lines = d->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "143005 042 00000 shown");
  EXPECT_NE(lines[1].find("Error:[105]:"), std::string::npos);
  EXPECT_NE(lines[2].find("forced"), std::string::npos);
}

TEST_F(LogLineTest, ThreadPrefixAndException) {
  fLog.LogOpts(nullptr, 0, "t", 3, ldoForceThreadPrefix);
  fLog.LogException(std::runtime_error("boom"), "ctx", 0);
  fLog.LogException(std::runtime_error("boom"), "", 0);
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 3u);
  // The forced thread prefix is eight upper-case hex digits in braces, just before the text.
  EXPECT_THAT(lines[0], ::testing::MatchesRegex(".* \\{[0-9A-F]{8}\\}t"));
  // An exception line is the context, the exception's type name and what(); with no context the
  // leading blank is left out too.
  EXPECT_EQ(lines[1].substr(26), "ctx std::runtime_error boom");
  EXPECT_EQ(lines[2].substr(26), "std::runtime_error boom");
}

namespace {

// Logs from inside its own output, and throws.
class TNastyProvider : public TLogProviderBase {
 public:
  explicit TNastyProvider(TLogRQBase& log) : TLogProviderBase(lftFile), fLog(log) { SetLevel(9); }
  // Logs from inside its own output and then throws, so the test sees both reentry and an
  // exception in the provider.
  void WriteLog(const TLogData&, TLogDataRT&) override {
    ++fCalls;
    fLog.Log(nullptr, 0, "inner");
    throw std::runtime_error("provider failed");
  }
  TLogRQBase& fLog;
  int fCalls = 0;
};

}  // namespace

TEST_F(LogLineTest, ProviderThatLogsOrThrowsDoesNotReachTheCaller) {
  auto nasty = std::make_shared<TNastyProvider>(fLog);
  fLog.LogProviderAdd(nasty);
  // The second add leaves a single registration, so fCalls counts one call per message.
  fLog.LogProviderAdd(nasty);  // kept once
  EXPECT_NO_THROW(fLog.Log(nullptr, 0, "outer"));
  EXPECT_EQ(nasty->fCalls, 1);  // the inner message was dropped, not recursed
  auto lines = fProvider->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("outer"), std::string::npos);
  // Removal reports true only while the provider is registered.
  EXPECT_TRUE(fLog.LogProviderRemove(nasty.get()));
  EXPECT_FALSE(fLog.LogProviderRemove(nasty.get()));
  fLog.Log(nullptr, 0, "after");
  EXPECT_EQ(nasty->fCalls, 1);
}

namespace {

// Holds every message in its output until released.
class TBlockingProvider : public TLogProviderBase {
 public:
  TBlockingProvider() : TLogProviderBase(lftFile) { SetLevel(9); }
  // Marks entry and wakes WaitEntered, then blocks until Release; wait gives up fLock while
  // blocked, so the other thread can still take it.
  void WriteLog(const TLogData&, TLogDataRT&) override {
    std::unique_lock lock(fLock);
    fEntered = true;
    fCv.notify_all();
    fCv.wait(lock, [&] { return fRelease; });
  }
  bool WaitEntered() {
    std::unique_lock lock(fLock);
    // Gives up after 10 seconds, so a message that never arrives fails the test instead of hanging
    // it.
    return fCv.wait_for(lock, std::chrono::seconds(10), [&] { return fEntered; });
  }
  void Release() {
    std::lock_guard lock(fLock);
    fRelease = true;
    fCv.notify_all();
  }

 private:
  std::mutex fLock;
  std::condition_variable fCv;
  bool fEntered = false;
  bool fRelease = false;
};

}  // namespace

// Removing a provider must neither wait for a message another thread is writing through it
// nor free it under that message: the message keeps it until it is done.
TEST(LogProviders, RemovalDuringAMessageReturnsAtOnceAndTheMessageKeepsTheProvider) {
  TLogRQBase log;
  log.SetLogInitInitialized(true);
  auto provider = std::make_shared<TBlockingProvider>();
  std::weak_ptr<TBlockingProvider> alive = provider;
  log.LogProviderAdd(provider);
  std::thread writer([&] { log.Log(nullptr, 0, "in flight"); });
  ASSERT_TRUE(provider->WaitEntered());
  // Taken before reset, since removal is by raw pointer.
  TBlockingProvider* raw = provider.get();
  provider.reset();  // only the log and the message in flight hold it now

  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(log.LogProviderRemove(raw));
  // Removal must return without waiting for the blocked writer.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_FALSE(alive.expired());  // still in use by the writer
  // The list is empty at once, while the message in flight still owns its reference.
  EXPECT_EQ(log.Providers()->size(), 0u);

  raw->Release();
  writer.join();
  EXPECT_TRUE(alive.expired());  // freed by its last user, the finished message
}

TEST(AppLogTest, EntryPointsAreSafeBeforeDuringAndAfterTheLog) {
  AppLog(nullptr, 105, "no log yet");  // does nothing
  EXPECT_FALSE(AppLogExists());
  TLogRQBase& log = AppLogCreate();
  // AppLogCreate returns the same log on every call.
  EXPECT_EQ(&log, &AppLogCreate());
  auto p = std::make_shared<TCaptureProvider>();
  p->SetLevel(9);
  AppLogAddProvider(p);
  // Dropped, since the log is not marked initialized yet.
  AppLog(nullptr, 0, "off until initialized");
  AppLogSetInitialized(true);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100000 && !stop; ++i) AppLogP(nullptr, 0, "x");
    });
  while (p->Lines().size() < 100) std::this_thread::yield();
  AppLogFree();  // while the threads keep logging
  stop = true;
  for (auto& th : threads) th.join();
  EXPECT_FALSE(AppLogExists());
  // After AppLogFree, calls are ignored as they were before creation.
  AppLog(nullptr, 0, "gone");
}
