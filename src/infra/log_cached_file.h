#pragma once
// A file that is appended to through a byte cache and moved into a backup folder once it
// has grown beyond a size. With cache size 0 every write goes to the file at once.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "infra/log_data.h"

class TCachedFileWithBak {
 public:
  static constexpr uint64_t kDefaultBakSize = 4000000;
  static constexpr int64_t kSizeCheckIntervalMs = 10000;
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
  void SetBakExt(const std::string& ext);
  void SetBakBaseName(const std::string& name);
  void SetBakSize(uint64_t size);
  void SetCacheSize(size_t size);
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
  TLogTickFn fTick;
  TLogNowFn fNow;
};
