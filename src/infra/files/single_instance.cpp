/*
 * Keeps one running copy per settings folder through two exclusive, non-blocking flocks: one on
 * the folder itself and one on a file in the runtime folder, named by SingleInstanceFileName from
 * the folder's canonical path. Acquire tries both and folds the outcomes into taken, held or no
 * lock. When another copy holds either lock, its pid comes from /proc/locks through
 * FlockHolderFromProcLocks, or else from the text the holder wrote into the runtime file. The
 * object owns both descriptors until Release or destruction.
 */
#include "infra/files/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Room left in a 255-byte file name for the prefix and suffix.
constexpr size_t kMaxEscapedLength = 200;

// For each byte, XORs it in and then multiplies, wrapping modulo 2^64; the result only tells apart
// long paths that SingleInstanceFileName cuts to the same prefix.
uint64_t Fnv1a64(const std::string& text) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Makes the path absolute, resolves symlinks as far as the path exists, normalises it and drops
// any trailing '/', so two spellings of one folder meet on the same lock; on an error the text is
// used as given.
std::string CanonicalFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) p = fs::path(folder);
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The holder of an flock on an open file, 0 when /proc/locks does not list one.
pid_t HolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::ifstream in("/proc/locks");
  std::stringstream text;
  text << in.rdbuf();
  return FlockHolderFromProcLocks(text.str(), st.st_dev, st.st_ino);
}

// Reads the pid line the holder wrote in Acquire; 0 when the file is empty or does not start with
// a positive number.
pid_t PidFromFile(int fd) {
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  long pid = std::strtol(buf, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// LOCK_NB: a second copy must end at once, not wait for the first.
enum TTry { tryTaken, tryHeld, tryFailed };
TTry TryLock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return tryTaken;
  // EWOULDBLOCK means another open file holds the lock; any other errno is a failure, not another
  // copy.
  return errno == EWOULDBLOCK ? tryHeld : tryFailed;
}

}  // namespace

std::string SingleInstanceFileName(const std::string& settingsDir) {
  const std::string folder = CanonicalFolder(settingsDir);
  std::string escaped;
  // Only '/' becomes '-'; a '-' in the path is not alnum and becomes %2D, and '%' becomes %25, so
  // "/opt/app/My Settings" gives "opt-app-My%20Settings" and distinct paths give distinct escapes.
  for (unsigned char c : folder) {
    if (c == '/') {
      escaped += '-';
    } else if (std::isalnum(c) || c == '_' || c == '.') {
      escaped += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      escaped += hex;
    }
  }
  while (!escaped.empty() && escaped.front() == '-') escaped.erase(0, 1);
  // Keeps the result at kMaxEscapedLength: 183 bytes of the escape plus "~" and 16 hex digits of
  // the hash, so a 250-byte escape becomes 183 + 17 = 200 bytes.
  if (escaped.size() > kMaxEscapedLength) {
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a64(folder)));
    escaped = escaped.substr(0, kMaxEscapedLength - 17) + hash;
  }
  return "TavroDisplay." + escaped + ".lock";
}

pid_t FlockHolderFromProcLocks(const std::string& procLocks, dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters carry "->" after the number.
  std::istringstream lines(procLocks);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pidText, id;
    fields >> number >> kind;
    // A waiter line has "->" in the kind column and is skipped, so only a granted lock names a
    // pid.
    if (kind == "->") continue;
    fields >> mode >> access >> pidText >> id;
    if (kind != "FLOCK") continue;
    unsigned int maj = 0, min = 0;
    unsigned long long ino = 0;
    // The id holds major and minor in hex and the inode in decimal, and is compared with the
    // file's stat data.
    if (std::sscanf(id.c_str(), "%x:%x:%llu", &maj, &min, &ino) != 3) continue;
    if (maj != major(device) || min != minor(device) || ino != inode) continue;
    long pid = std::strtol(pidText.c_str(), nullptr, 10);
    if (pid > 0) return static_cast<pid_t>(pid);
  }
  return 0;
}

std::string XdgRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || dir[0] != '/') return {};
  std::error_code ec;
  return fs::is_directory(dir, ec) ? std::string(dir) : std::string();
}

TSingleInstanceLock::~TSingleInstanceLock() {
  Release();
}

void TSingleInstanceLock::Release() {
  // The runtime file stays: removing it would let a third copy lock a new file while a
  // second one still holds the old, unlinked one.
  if (fFolderFd >= 0) ::close(fFolderFd);
  if (fFileFd >= 0) ::close(fFileFd);
  fFolderFd = fFileFd = -1;
}

TSingleInstanceResult TSingleInstanceLock::Acquire(const std::string& settingsDir,
                                                   const std::string& runtimeDir) {
  Release();
  fHolderPid = 0;
  fMessage.clear();
  fRuntimeFile.clear();
  std::error_code ec;
  fs::create_directories(settingsDir, ec);  // a read-only parent is no reason to stop here
  const std::string folder = CanonicalFolder(settingsDir);

  bool held = false;
  std::string failures;
  fFolderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fFolderFd >= 0) {
    TTry t = TryLock(fFolderFd);
    if (t == tryHeld) {
      held = true;
      fHolderPid = HolderOf(fFolderFd);
    }
    if (t != tryTaken) {
      if (t == tryFailed) failures += folder + ": " + std::strerror(errno) + "; ";
      ::close(fFolderFd);
      fFolderFd = -1;
    }
  } else {
    failures += folder + ": " + std::strerror(errno) + "; ";
  }

  if (!runtimeDir.empty()) {
    fRuntimeFile = (fs::path(runtimeDir) / SingleInstanceFileName(folder)).string();
    // O_NOFOLLOW refuses a symlink at the final path component, and a new file is created with
    // mode 0600. The name comes from the canonical folder, so it matches the name other copies
    // compute.
    fFileFd = ::open(fRuntimeFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fFileFd >= 0) {
      TTry t = TryLock(fFileFd);
      if (t == tryHeld) {
        held = true;
        // /proc/locks is asked first; the pid text written by the holder is the fallback.
        if (fHolderPid == 0) fHolderPid = HolderOf(fFileFd);
        if (fHolderPid == 0) fHolderPid = PidFromFile(fFileFd);
      }
      if (t != tryTaken) {
        if (t == tryFailed) failures += fRuntimeFile + ": " + std::strerror(errno) + "; ";
        ::close(fFileFd);
        fFileFd = -1;
      }
    } else {
      failures += fRuntimeFile + ": " + std::strerror(errno) + "; ";
    }
    if (fFileFd < 0) fRuntimeFile.clear();
  }

  // A lock held by another copy on either lock wins over one taken on the other: the taken one is
  // dropped and this copy must end.
  if (held) {
    Release();
    fMessage = "another copy" +
               (fHolderPid > 0 ? " (pid " + std::to_string(fHolderPid) + ")" : std::string()) +
               " already runs with the settings folder " + folder + "/; this one ends";
    return sirHeld;
  }
  if (fFileFd >= 0) {
    // For people looking at the runtime folder: who holds it, for which folder.
    const std::string text = std::to_string(::getpid()) + "\n" + folder + "/\n";
    // Truncating first keeps an older, longer text from leaving a tail after the new pid.
    if (::ftruncate(fFileFd, 0) == 0) {
      ssize_t written = ::pwrite(fFileFd, text.data(), text.size(), 0);
      (void)written;  // the lock itself is what counts; the text is a courtesy
    }
  }
  if (fFolderFd < 0 && fFileFd < 0) {
    if (failures.size() >= 2) failures.resize(failures.size() - 2);
    fMessage = "cannot make sure only one copy runs with " + folder + "/: " + failures;
    return sirNoLock;
  }
  // At least one lock is taken; a failure on the other one goes unreported.
  return sirTaken;
}
