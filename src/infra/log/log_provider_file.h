#pragma once
// The log file output: each written line (plus CR LF, in Windows-1250) is appended to the
// log file, which is moved into "LogBak/" beside it once it passes 4,000,000 bytes.
#include <deque>
#include <mutex>
#include <string>

#include "infra/log/log_cached_file.h"
#include "infra/log/log_provider.h"

enum TLogProviderFileOpt : uint32_t {
  lpfoWriteToFileDisabled = 1u << 0,
  lpfoLogLinesWithoutFileName = 1u << 1,
  lpfoWriteErrFiles = 1u << 2,
  lpfoWriteErrLastLines = 1u << 3,
};
using TLogProviderFileOpts = uint32_t;

class TLogProviderFile : public TLogProviderBase {
 public:
  static constexpr size_t kLastLinesRing = 50;

  TLogProviderFile();
  // Writes out the caches.
  ~TLogProviderFile() override;

  // Log file path; derives the error file (extension replaced by ".err.log") and sets both
  // backup folders to the log folder + "LogBak/".
  void SetLogFileName(const std::string& path);
  std::string LogFileName() const;
  bool HasFileName() const;
  // Base name of backup files (the program's base name; default: the file's own).
  void SetBakBaseName(const std::string& name);
  // Backups of the log file kept in the backup folder ([General] LogBackupCount).
  void SetBakKeep(int count);
  void SetFileOpts(TLogProviderFileOpts opts);
  TLogProviderFileOpts FileOpts() const;
  // Clocks for the size-check interval and the backup names (tests).
  void SetFileClocks(TLogTickFn tick, TLogNowFn now);

  void WriteLog(const TLogData& data, TLogDataRT& rt) override;
  void ProviderAction(TLogProviderAction action) override;
  bool WantsSkippedText() const override;

  TCachedFileWithBak& LogFile() { return fLogFile; }
  TCachedFileWithBak& ErrFile() { return fErrFile; }

 private:
  mutable std::mutex fNameLock;
  std::string intLogFileNameAndPath;
  std::atomic<TLogProviderFileOpts> fLogProviderFileOpts{0};
  TCachedFileWithBak fLogFile;
  TCachedFileWithBak fErrFile;
  std::mutex fRingLock;
  std::deque<std::string> fLastLines;
};
