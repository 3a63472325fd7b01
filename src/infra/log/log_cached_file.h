#pragma once
// A file that is appended to through a byte cache and moved into a backup folder by the write
// that takes it beyond a size; only the newest backups are kept. With cache size 0 every write
// goes to the file at once.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "infra/log/log_data.h"

class TCachedFileWithBak {
 public:
  static constexpr uint64_t kDefaultBakSize = 4000000;
  // A file that could not be moved is tried again after this long, not on every line.
  static constexpr int64_t kSizeCheckIntervalMs = 10000;
  // Backups kept in the backup folder; past it the oldest go, so a flood cannot fill the disk.
  static constexpr int kDefaultBakKeep = 10;
  // Unwritten bytes kept for the next attempt are capped (oldest whole lines dropped) so a
  // log folder that stays unwritable cannot eat the memory.
  static constexpr size_t kMaxPendingBytes = 4000000;

  explicit TCachedFileWithBak(TLogTickFn tick = {}, TLogNowFn now = {});
  ~TCachedFileWithBak();
  TCachedFileWithBak(const TCachedFileWithBak&) = delete;
  TCachedFileWithBak& operator=(const TCachedFileWithBak&) = delete;

  void SetFileName(const std::string& path);
  std::string FileName() const;
  // Backup folder (trailing separator), extension ("" = the file's own), base name of the
  // backup files ("" = the file's name without its last extension).
  void SetBakDir(const std::string& dir);
  std::string BakDir() const;
  void SetBakBaseName(const std::string& name);
  void SetCacheSize(size_t size);
  // Backups of this file kept (oldest removed past it); 0 or less keeps every one.
  void SetBakKeep(int count);
  // Names of backups removed since the last call, for the log to mention.
  std::vector<std::string> TakeRemovedBackups();
  // Clocks; setting the tick source restarts the 10-second wait for the first size check.
  void SetClocks(TLogTickFn tick, TLogNowFn now);

  // Adds bytes to the cache and writes when the cache is full, the cache size is 0 or
  // force is set. Returns whether the cache is empty afterwards. Never throws.
  bool WriteCached(std::string_view bytes, bool force);
  // Writes whatever is cached.
  bool Flush();
  // Moves the file into the backup folder now (false when it does not exist or failed).
  bool BackupNow();
  // Copies the file into the backup folder, keeping it in place.
  bool CopyToBackup();
  bool DeleteFile();
  size_t PendingBytes() const;

 private:
  bool WriteOutLocked();               // cache lock held
  bool MoveToBackupLocked(bool copy);  // backup lock held
  void PruneBackupsLocked(const std::string& target);
  std::string BackupTargetLocked(const std::string& file) const;
  int64_t Tick() const;

  mutable std::mutex fCacheLock;
  mutable std::mutex fBakLock;
  std::string fFileNameCached;
  std::string fBakDir;
  std::string fBakExt;
  std::string fBakBaseName;
  uint64_t fBakSize = kDefaultBakSize;
  size_t fFileWriteCacheSize = 0;
  std::string fCache;
  int64_t fLastSizeCheckTick = 0;
  bool fMoveFailed = false;  // the last move failed: retried after kSizeCheckIntervalMs
  int fBakKeep = kDefaultBakKeep;
  std::vector<std::string> fRemovedBackups;
  TLogTickFn fTick;
  TLogNowFn fNow;
};
