#pragma once
// One running display per settings folder. Two copies on one folder would fight over its
// port and files, and the later window would cover the live one. The lock is an flock, which
// the kernel drops when the holder dies (SIGKILL, power cut): no stale lock to clean up.
//
// Two locks are taken where possible, so copies agree whichever one they can reach: the
// settings folder itself (works while the folder is read-only) and a file in
// $XDG_RUNTIME_DIR named after the folder (works before the folder exists and holds the pid).
#include <sys/types.h>

#include <string>

// The lock file's name in the runtime folder for a settings folder: the path with "/" as "-"
// and other unsafe bytes as %XX; a long path is cut and ends in a hash, so two folders never
// share a name.
std::string SingleInstanceFileName(const std::string& settingsDir);

// The pid of the process holding an flock on the file (device, inode), from the text of
// /proc/locks; 0 when none is listed.
pid_t FlockHolderFromProcLocks(const std::string& procLocks, dev_t device, ino_t inode);

enum TSingleInstanceResult {
  sirTaken,   // this process is the one copy
  sirHeld,    // another copy holds it: HolderPid() names it (0 when unknown)
  sirNoLock,  // neither lock could be set up (start anyway; the reason is in Message())
};

class TSingleInstanceLock {
 public:
  TSingleInstanceLock() = default;
  ~TSingleInstanceLock();  // released (the kernel would do it at exit anyway)
  TSingleInstanceLock(const TSingleInstanceLock&) = delete;
  TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

  // `runtimeDir` empty = no runtime folder. The settings folder is created when missing.
  TSingleInstanceResult Acquire(const std::string& settingsDir, const std::string& runtimeDir);
  void Release();

  pid_t HolderPid() const { return fHolderPid; }
  // sirHeld: the line for stderr and the log; sirNoLock: why no lock was taken.
  const std::string& Message() const { return fMessage; }
  // The runtime lock file in use (empty without one).
  const std::string& RuntimeFile() const { return fRuntimeFile; }

 private:
  int fFolderFd = -1;
  int fFileFd = -1;
  pid_t fHolderPid = 0;
  std::string fMessage;
  std::string fRuntimeFile;
};

// $XDG_RUNTIME_DIR when it is an absolute path to an existing folder, else empty.
std::string XdgRuntimeDir();
