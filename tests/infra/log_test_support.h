/*
 * Test helpers shared by the log tests. A capture provider keeps the final text of each line a log
 * hands it, guarded by a mutex so lines written from other threads can be read safely. A fake
 * clock feeds now and tick callbacks whose values the test sets directly. A scratch folder per
 * test receives log files, which are then read and split into CR LF lines.
 */
#pragma once
// Helpers for the log tests: a provider that keeps its lines, a settable clock, a
// scratch folder.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infra/log/log_provider.h"

class TCaptureProvider : public TLogProviderBase {
 public:
  explicit TCaptureProvider(TLogFmtType type = lftFile) : TLogProviderBase(type) {}
  void WriteLog(const TLogData& data, TLogDataRT& rt) override {
    // Lines flagged lwoFileSkipThis are left out of the capture.
    if (rt.LDRTS_LogWriteOptions & lwoFileSkipThis) return;
    std::lock_guard lock(fLock);
    fLines.push_back(rt.LDRTO_FinalText);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(fLock);
    // Returns a copy taken under the lock, so the caller can read it while logging goes on.
    return fLines;
  }

 private:
  std::mutex fLock;
  std::vector<std::string> fLines;
};

// A wall clock and a tick the test moves by hand.
struct TFakeClock {
  TLogTime now;
  // The tick is atomic, so a value set by the test is read correctly through TickFn from another
  // thread.
  std::atomic<int64_t> tick{0};
  TLogNowFn NowFn() {
    // The lambdas capture this, so the clock must outlive whatever holds the returned functions.
    return [this] { return now; };
  }
  TLogTickFn TickFn() {
    return [this] { return tick.load(); };
  }
};

// Local time -> time point (plus milliseconds).
inline TLogTime LocalTime(int y, int mo, int d, int h, int mi, int s, int ms) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // The value -1 lets mktime decide whether daylight saving applies on that date, so the result is
  // the given local wall time.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

class TScratchDir {
 public:
  TScratchDir() {
    // The name holds the pid and the test name, so separate tests and parallel runs get separate
    // folders. It must be built while a test runs, because current_test_info is read.
    fPath = std::filesystem::temp_directory_path() /
            ("tavro_log_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an earlier run with the same name before creating the folder.
    std::filesystem::remove_all(fPath);
    std::filesystem::create_directories(fPath);
  }
  ~TScratchDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  std::string Str() const { return fPath.string() + "/"; }
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> SplitCrLf(const std::string& s) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // For example, "a\r\nb" gives "a" and "b", while "a\r\n" gives only "a", with no empty last
  // line.
  for (size_t p; (p = s.find("\r\n", pos)) != std::string::npos; pos = p + 2)
    lines.push_back(s.substr(pos, p - pos));
  if (pos < s.size()) lines.push_back(s.substr(pos));
  return lines;
}
