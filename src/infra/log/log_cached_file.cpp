/*
 * Keeps log bytes in a memory cache and appends them to a file. When a write leaves the file
 * larger than fBakSize, the file is renamed into a time-stamped backup and the oldest backups
 * beyond fBakKeep are removed. fCacheLock guards the cache, and fBakLock guards the names, backup
 * settings and the move. Where both are needed, fCacheLock is held first or both are taken
 * together by scoped_lock. WriteCached and Flush lead to WriteOutLocked, which appends through
 * AppendToFile and may call MoveToBackupLocked. That method names the target with
 * BackupTargetLocked and then prunes.
 */
#include "infra/log/log_cached_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "infra/log/log_format.h"

namespace fs = std::filesystem;

namespace {

// One open/append/close per write: another process may move or delete the file between
// writes, and the next line must then start a new file.
bool AppendToFile(const std::string& path, std::string& bytes, uintmax_t& size) {
  // O_APPEND puts each write at the current end even if another writer appended. O_CLOEXEC keeps
  // the descriptor out of child processes.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // ENOENT usually means the folder is missing, so the parents are created and the open is tried
  // once more. Errors from create_directories are ignored because the second open reports them.
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  // On open failure the bytes stay untouched in the cache for a later attempt.
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  // write may be partial, so the loop continues until every byte is out. A signal interruption
  // (EINTR) is retried, and any other error stops the loop.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The size as this write left it: cheap on the open file, so every write can check it.
  struct stat st {};
  // A failed fstat yields 0, so that write can never trigger a backup.
  size = ::fstat(fd, &st) == 0 ? static_cast<uintmax_t>(st.st_size) : 0;
  ::close(fd);
  // What reached the file is not written twice.
  bytes.erase(0, done);
  return ok;
}

}  // namespace

TCachedFileWithBak::TCachedFileWithBak(TLogTickFn tick, TLogNowFn now)
    : fTick(std::move(tick)), fNow(std::move(now)) {
  // Starting point for the retry interval used in WriteOutLocked after a failed move.
  fLastSizeCheckTick = Tick();
}

TCachedFileWithBak::~TCachedFileWithBak() {
  Flush();
}

int64_t TCachedFileWithBak::Tick() const {
  return fTick ? fTick() : LogTickSystem();
}

void TCachedFileWithBak::SetFileName(const std::string& path) {
  // Both locks are taken so that the name cannot change while a write is using it.
  std::scoped_lock lock(fCacheLock, fBakLock);
  fFileNameCached = path;
}

std::string TCachedFileWithBak::FileName() const {
  std::lock_guard lock(fBakLock);
  return fFileNameCached;
}

void TCachedFileWithBak::SetBakDir(const std::string& dir) {
  std::lock_guard lock(fBakLock);
  fBakDir = dir;
}

std::string TCachedFileWithBak::BakDir() const {
  std::lock_guard lock(fBakLock);
  return fBakDir;
}

void TCachedFileWithBak::SetBakBaseName(const std::string& name) {
  std::lock_guard lock(fBakLock);
  fBakBaseName = name;
}

void TCachedFileWithBak::SetCacheSize(size_t size) {
  std::lock_guard lock(fCacheLock);
  fFileWriteCacheSize = size;
}

void TCachedFileWithBak::SetClocks(TLogTickFn tick, TLogNowFn now) {
  std::scoped_lock lock(fCacheLock, fBakLock);
  fTick = std::move(tick);
  fNow = std::move(now);
  fLastSizeCheckTick = Tick();
}

size_t TCachedFileWithBak::PendingBytes() const {
  std::lock_guard lock(fCacheLock);
  return fCache.size();
}

bool TCachedFileWithBak::WriteCached(std::string_view bytes, bool force) {
  try {
    std::lock_guard lock(fCacheLock);
    fCache.append(bytes);
    // With the 4,000,000 cap, a cache of 4,000,100 bytes gets from = 1,000,100, leaving about
    // 3,000,000 bytes. Everything up to and including the first newline at or after from is
    // erased, so the kept text begins with a whole line. If no newline follows, the cut is made
    // exactly at from.
    if (fCache.size() > kMaxPendingBytes) {
      // Drop down to three quarters so the trimming is not repeated on every line.
      size_t from = fCache.size() - kMaxPendingBytes / 4 * 3;
      size_t cut = fCache.find('\n', from);
      fCache.erase(0, cut == std::string::npos ? from : cut + 1);
    }
    // The method returns false while bytes are held back. A write happens when the cache size is
    // 0, when force is set, or once the cache exceeds the size.
    if (fFileWriteCacheSize > 0 && !force && fCache.size() <= fFileWriteCacheSize) return false;
    return WriteOutLocked();
  } catch (...) {
    // Out of memory or similar: the log must not fail its caller.
    return false;
  }
}

bool TCachedFileWithBak::Flush() {
  try {
    std::lock_guard lock(fCacheLock);
    return WriteOutLocked();
  } catch (...) {
    return false;
  }
}

bool TCachedFileWithBak::WriteOutLocked() {
  // An empty cache counts as success even if no file name is set.
  if (fCache.empty()) return true;
  std::lock_guard bak(fBakLock);
  // Without a name the bytes stay cached, bounded only by the cap above.
  if (fFileNameCached.empty()) return false;
  uintmax_t size = 0;
  if (!AppendToFile(fFileNameCached, fCache, size)) return false;
  // A file of exactly fBakSize bytes stays in place; one more byte triggers the move.
  if (size <= fBakSize) return true;
  const int64_t now = Tick();
  // After a failed move, another attempt waits 10000 ms from the last one, and lines keep going
  // into the growing file meanwhile. After a successful move, the next oversized write checks at
  // once.
  if (fMoveFailed && now - fLastSizeCheckTick < kSizeCheckIntervalMs) return true;
  fLastSizeCheckTick = now;
  fMoveFailed = !MoveToBackupLocked(false);
  return true;
}

std::string TCachedFileWithBak::BackupTargetLocked(const std::string& file) const {
  fs::path p(file);
  // An extension given without a leading dot gets one added.
  std::string ext = fBakExt.empty() ? p.extension().string() : fBakExt;
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  std::string base = fBakBaseName.empty() ? p.stem().string() : fBakBaseName;
  std::string dir = fBakDir.empty() ? p.parent_path().string() + "/LogBak/" : fBakDir;
  if (dir.back() != '/') dir += '/';
  // The result is dir, base, "_", the local stamp of 19 characters, then the extension, for
  // example "LogBak/app_" plus the stamp plus ".log".
  std::string stem =
      dir + base + "_" + FormatLogDateTime("yyyymmdd_hhnnss_zzz", fNow ? fNow() : LogNowSystem());
  std::string target = stem + ext;
  std::error_code ec;
  // On a name clash the suffixes _001, _002 and so on are tried, up to 65535.
  for (int i = 1; fs::exists(target, ec) && i <= 65535; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%03d", i);
    target = stem + buf + ext;
  }
  return target;
}

bool TCachedFileWithBak::MoveToBackupLocked(bool copy) {
  std::error_code ec;
  if (fFileNameCached.empty() || !fs::exists(fFileNameCached, ec)) return false;
  std::string target = BackupTargetLocked(fFileNameCached);
  // Errors are ignored here because the rename or copy below reports them.
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (fs::exists(target, ec)) return false;  // every counter taken
  if (copy) {
    fs::copy_file(fFileNameCached, target, ec);
  } else {
    fs::rename(fFileNameCached, target, ec);
  }
  // A file that cannot be moved stays and grows; the next check retries.
  if (ec) return false;
  // Pruning runs only after a successful move or copy.
  PruneBackupsLocked(target);
  return true;
}

void TCachedFileWithBak::PruneBackupsLocked(const std::string& target) {
  if (fBakKeep <= 0) return;
  // This file's backups only: its base name, "_", a stamp of fixed width (so names sort by
  // time, a "_001" after its plain name) and its extension.
  const fs::path t(target);
  const std::string base =
      fBakBaseName.empty() ? fs::path(fFileNameCached).stem().string() : fBakBaseName;
  const std::string prefix = base + "_";
  const std::string ext = t.extension().string();
  std::vector<fs::path> backups;
  std::error_code ec;
  for (fs::directory_iterator it(t.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // 19 is the stamp width, and 23 is the stamp plus "_NNN".
    if (name.size() == prefix.size() + 19 + ext.size() ||
        name.size() == prefix.size() + 23 + ext.size()) {
      if (name.starts_with(prefix) && name.ends_with(ext) && it->is_regular_file(ec))
        backups.push_back(it->path());
    }
  }
  if (backups.size() <= static_cast<size_t>(fBakKeep)) return;
  std::sort(backups.begin(), backups.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  // With a keep count of 10 and 13 matches, indexes 0 to 2 (the oldest) are removed. A removal
  // that fails is neither recorded nor retried here.
  for (size_t i = 0; i + fBakKeep < backups.size(); ++i) {
    if (fs::remove(backups[i], ec)) fRemovedBackups.push_back(backups[i].filename().string());
  }
}

void TCachedFileWithBak::SetBakKeep(int count) {
  std::lock_guard lock(fBakLock);
  fBakKeep = count;
}

std::vector<std::string> TCachedFileWithBak::TakeRemovedBackups() {
  std::lock_guard lock(fBakLock);
  return std::exchange(fRemovedBackups, {});
}

bool TCachedFileWithBak::BackupNow() {
  try {
    std::scoped_lock lock(fCacheLock, fBakLock);
    // The cache lock stops a write from appending mid-move. Bytes still cached are not flushed, so
    // they start the new file.
    return MoveToBackupLocked(false);
  } catch (...) {
    return false;
  }
}

bool TCachedFileWithBak::CopyToBackup() {
  try {
    std::scoped_lock lock(fCacheLock, fBakLock);
    return MoveToBackupLocked(true);
  } catch (...) {
    return false;
  }
}

bool TCachedFileWithBak::DeleteFile() {
  try {
    std::scoped_lock lock(fCacheLock, fBakLock);
    std::error_code ec;
    // fs::remove yields false when the file does not exist.
    return fs::remove(fFileNameCached, ec);
  } catch (...) {
    return false;
  }
}
