/*
 * Checks the file log provider: lazy creation of the log folder, Windows-1250 output with CR LF,
 * the separate error file, and last-lines output. It also covers size-based rotation into LogBak
 * with numbered backups and a kept count, failure without a writable folder, and concurrent
 * writers. The fixture gives the provider a fake clock fixed at one instant, so every stamp and
 * backup name is predictable. It registers the provider with a local TLogRQBase whose file lies in
 * a scratch folder, and TCachedFileWithBak is also tested on its own.
 */
#include "infra/log/log_provider_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "infra/log/log_rq.h"
#include "infra/log_test_support.h"
#include "infra/text/code_page.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One frozen instant: every stamp is 20251223 143005 042 and, as the clock never moves, every
    // delta is 00000.
    fClock.now = LocalTime(2025, 12, 23, 14, 30, 5, 42);
    fFile = std::make_shared<TLogProviderFile>();
    fFile->SetClock(fClock.NowFn());
    fFile->SetFileClocks(fClock.TickFn(), fClock.NowFn());
    // Backup names are this base plus the stamp, e.g. TavroDisplay_20251223_143005_042.log.
    fFile->SetBakBaseName("TavroDisplay");
    fFile->SetLevel(3);
    fLog.LogProviderAdd(fFile);
    // Given after the provider is added; the provider derives the error file and backup folder
    // from this name.
    fLog.SetLogFileName(LogPath());
    fLog.SetLogInitInitialized(true);
  }
  std::string LogPath() const { return fDir.Str() + "Log/TavroDisplay.log"; }
  fs::path BakDir() const { return fDir.Path() / "Log" / "LogBak"; }

  TScratchDir fDir;
  TFakeClock fClock;
  TLogRQBase fLog;
  std::shared_ptr<TLogProviderFile> fFile;
};

// Returns the sorted file names in dir, empty when dir is missing: the error_code overload of
// directory_iterator yields no entries instead of throwing.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(LogFileTest, NoFolderUntilTheFirstWrittenLine) {
  // Level 3 drops LogP lines, so nothing has created the folder yet.
  fLog.LogP(nullptr, 0, "detail, not written at level 3");
  EXPECT_FALSE(fs::exists(fDir.Path() / "Log"));
  fLog.Log(nullptr, 0, "Žluťoučký kůň");
  ASSERT_TRUE(fs::exists(LogPath()));
  // Windows-1250 bytes, CR LF after every line.
  EXPECT_EQ(ReadAll(LogPath()), Utf8ToCp1250("20251223 143005 042 00000 Žluťoučký kůň\r\n"));
}

TEST_F(LogFileTest, FileNameDerivesErrorFileAndBackupFolders) {
  EXPECT_EQ(fFile->LogFileName(), LogPath());
  EXPECT_EQ(fFile->ErrFile().FileName(), fDir.Str() + "Log/TavroDisplay.err.log");
  EXPECT_EQ(fFile->LogFile().BakDir(), fDir.Str() + "Log/LogBak/");
  EXPECT_EQ(fFile->ErrFile().BakDir(), fDir.Str() + "Log/LogBak/");
}

TEST_F(LogFileTest, WithoutFileNameNothingIsWritten) {
  fLog.SetLogFileName("");
  fLog.Log(nullptr, 105, "x");
  EXPECT_TRUE(Entries(fDir.Path()).empty());
}

TEST_F(LogFileTest, ErrorFileGetsErrorLinesWithoutDelta) {
  // Only error codes reach the err file (105 here); 0, 801 and 40000 are left out, and its lines
  // carry no delta column.
  fFile->SetFileOpts(lpfoWriteErrFiles);
  fLog.Log(nullptr, 0, "plain");
  fLog.Log(nullptr, 801, "info");
  fLog.Log(nullptr, 40000, "not for the error file");
  fLog.Log(nullptr, 105, "err");
  std::string err = ReadAll(fDir.Path() / "Log" / "TavroDisplay.err.log");
  EXPECT_EQ(err, "20251223 143005 042 Error:[105]:err  \r\n");
}

TEST_F(LogFileTest, LastLinesAreWrittenBeforeASkippedError) {
  fFile->SetFileOpts(lpfoWriteErrLastLines);
  fLog.LogP(nullptr, 0, "detail 1");
  fLog.LogP(nullptr, 0, "detail 2");
  // The error is logged at level 9, above the provider's 3, so it is skipped from the normal
  // stream; lpfoWriteErrLastLines then writes a blank line, a marker and the held detail lines
  // ahead of it.
  fLog.LogOpts(nullptr, 105, "skipped error", 9, 0);
  std::string all = ReadAll(LogPath());
  auto lines = SplitCrLf(all);
  ASSERT_EQ(lines.size(), 5u) << all;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "...LastLinesOnly:");
  EXPECT_NE(lines[2].find("detail 1"), std::string::npos);
  EXPECT_NE(lines[4].find("Error:[105]:"), std::string::npos);
}

TEST_F(LogFileTest, RotatesOnTheWriteThatCrossesTheSizeLimit) {
  const std::string text(1000, 'r');
  // A line is ~1,025 bytes with its stamp: the 3,903rd crosses 4,000,000 bytes.
  int written = 0;
  // Capped at 5000 lines so a provider that never rotates fails the assert instead of looping
  // forever.
  while (!fs::exists(BakDir()) && written < 5000) {
    fLog.Log(nullptr, 0, text);
    ++written;
  }
  ASSERT_EQ(Entries(BakDir()), std::vector<std::string>{"TavroDisplay_20251223_143005_042.log"});
  const auto movedSize = fs::file_size(BakDir() / "TavroDisplay_20251223_143005_042.log");
  EXPECT_GT(movedSize, 4000000u);
  // The moved file exceeds the limit by less than one line, so rotation followed the very line
  // that crossed it.
  EXPECT_LT(movedSize, 4000000u + 1100u);  // not one line more than needed
  // After the move no log file exists until the next line is written.
  EXPECT_FALSE(fs::exists(LogPath()));

  fLog.Log(nullptr, 0, "new file");
  auto lines = SplitCrLf(ReadAll(LogPath()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("new file"), std::string::npos);

  // Crossed again within the same second: the stamp is taken, so "_001".
  while (Entries(BakDir()).size() < 2 && written < 10000) {
    fLog.Log(nullptr, 0, text);
    ++written;
  }
  // With the clock frozen the second backup gets the same stamp, and the _001 suffix keeps it from
  // overwriting the first; written continues from the first loop, so 10000 caps both loops
  // together.
  EXPECT_EQ(Entries(BakDir()),
            (std::vector<std::string>{"TavroDisplay_20251223_143005_042.log",
                                      "TavroDisplay_20251223_143005_042_001.log"}));
}

TEST_F(LogFileTest, KeepsTheNewestBackupsAndSaysWhichWentAway) {
  // Keeps at most 3 of this program's backups; other.txt is neither counted nor removed.
  fFile->SetBakKeep(3);
  fs::create_directories(BakDir());
  // Another program's file and an older run's backups share the folder.
  for (const char* name :
       {"other.txt", "TavroDisplay_20251220_080000_000.log", "TavroDisplay_20251221_080000_000.log",
        "TavroDisplay_20251221_080000_000_001.log"})
    std::ofstream(BakDir() / name) << "old";
  const std::string text(1000, 'k');
  for (int i = 0; i < 10000 && !fs::exists(BakDir() / "TavroDisplay_20251223_143005_042_001.log");
       ++i)
    fLog.Log(nullptr, 0, text);
  EXPECT_EQ(Entries(BakDir()),
            (std::vector<std::string>{"TavroDisplay_20251221_080000_000_001.log",
                                      "TavroDisplay_20251223_143005_042.log",
                                      "TavroDisplay_20251223_143005_042_001.log", "other.txt"}));
  // Each removal is noted at the top of the file that follows the move.
  const std::string moved = ReadAll(BakDir() / "TavroDisplay_20251223_143005_042_001.log");
  // The first rotation made four own backups, so the oldest, from 20251220, went. Its note was
  // written at the top of the new log, which the second rotation then moved to _001.
  EXPECT_NE(moved.substr(0, 200).find("Old log backup removed (LogBackupCount reached): "
                                      "TavroDisplay_20251220_080000_000.log"),
            std::string::npos);
  fLog.Log(nullptr, 0, "after");
  const std::string log = ReadAll(LogPath());
  // The second rotation removed the next oldest, 20251221_080000_000, and its note heads the
  // current log.
  EXPECT_NE(log.find("TavroDisplay_20251221_080000_000.log"), std::string::npos);
}

TEST_F(LogFileTest, UnwritableFolderFailsQuietlyAndKeepsTheLine) {
  // A regular file where the folder should be: creating "Log/" fails even for root.
  std::ofstream(fDir.Path() / "Log") << "x";
  // The line that cannot be written stays pending in the file object instead of throwing or being
  // dropped.
  EXPECT_NO_THROW(fLog.Log(nullptr, 105, "kept for later"));
  EXPECT_GT(fFile->LogFile().PendingBytes(), 0u);
  fs::remove(fDir.Path() / "Log");
  // Once the folder can be made, this write puts out the pending line first, so the file holds
  // both lines in order.
  fLog.Log(nullptr, 0, "next");
  auto lines = SplitCrLf(ReadAll(LogPath()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("kept for later"), std::string::npos);
  EXPECT_EQ(fFile->LogFile().PendingBytes(), 0u);
}

TEST_F(LogFileTest, PendingBytesAreCapped) {
  // The same blocked folder, now with 4500 lines of about 1 KB each: pending bytes must stay at or
  // below kMaxPendingBytes instead of growing with every failed write.
  std::ofstream(fDir.Path() / "Log") << "x";
  const std::string text(1000, 'p');
  for (int i = 0; i < 4500; ++i) fLog.Log(nullptr, 0, text);
  EXPECT_LE(fFile->LogFile().PendingBytes(), TCachedFileWithBak::kMaxPendingBytes);
}

TEST_F(LogFileTest, ManyThreadsWriteWholeLinesAndLoseNone) {
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i)
        fLog.Log(nullptr, 0, "t" + std::to_string(t) + " n" + std::to_string(i) + " end");
    });
  }
  for (auto& th : threads) th.join();
  auto lines = SplitCrLf(ReadAll(LogPath()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  // Every line must be whole: the fixed stamp, a five-digit delta, then one thread's text, so
  // interleaved or cut writes fail the match.
  const std::regex re("^20251223 143005 042 \\d{5} t(\\d) n(\\d+) end$");
  std::set<std::pair<int, int>> seen;
  for (const auto& l : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, re)) << l;
    seen.insert({std::stoi(m[1]), std::stoi(m[2])});
  }
  // As many distinct (thread, number) pairs as lines means no line was written twice in place of a
  // lost one.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST(CachedFileTest, CacheHoldsBytesUntilFullOrForced) {
  TScratchDir dir;
  TCachedFileWithBak f;
  f.SetFileName(dir.Str() + "c.log");
  f.SetCacheSize(10);
  // WriteCached returns true when it wrote to the file: 5 bytes fit the 10-byte cache, so nothing
  // is written yet.
  EXPECT_FALSE(f.WriteCached("12345", false));
  EXPECT_FALSE(fs::exists(dir.Path() / "c.log"));
  // Adding 6 makes 11 bytes, over the 10-byte cache, so all 11 are written at once.
  EXPECT_TRUE(f.WriteCached("678901", false));
  EXPECT_EQ(ReadAll(dir.Path() / "c.log"), "12345678901");
  // true forces the write even though 2 bytes would fit the cache.
  f.WriteCached("ab", true);
  EXPECT_EQ(ReadAll(dir.Path() / "c.log"), "12345678901ab");
  f.WriteCached("cd", false);
  // Flush writes what the cache still holds and reports success.
  EXPECT_TRUE(f.Flush());
  EXPECT_EQ(ReadAll(dir.Path() / "c.log"), "12345678901abcd");
}
