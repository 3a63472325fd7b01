/*
 * Saves a file by writing the new bytes to a uniquely named hidden temporary file beside the
 * target, flushing it to disk and renaming it over the target, so a crash leaves either the old or
 * the new file. The temporary name ".<name>.tmp<pid>_<counter>" is what RemoveStaleIniTempFiles
 * later parses. The pid tells whether the writer still runs, and the process-wide counter keeps
 * names apart between saves of one process. Save errors are raised as EIniWriteError, while the
 * cleanup swallows every error and only counts removals.
 */
#include "infra/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "infra/ini/ini_encoding.h"

namespace fs = std::filesystem;

namespace {

// Writes all bytes to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
  // A single write may take fewer bytes than asked or be interrupted by a signal; the loop resumes
  // at the first unwritten byte until all are out.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Increased on every attempted name, so two saves from the same process never pick the same
// temporary file.
std::atomic<unsigned> gTempCounter{0};

}  // namespace

void ReplaceFileAtomically(const std::string& fileName, std::string_view bytes,
                           unsigned newFileMode) {
  fs::path target(fileName);
  std::error_code ec;
  // Write through a symbolic link to the file it names instead of replacing the link.
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    // When the link cannot be resolved, target stays the link path and the rename below replaces
    // the link itself.
    if (!ec) target = resolved;
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  struct stat oldStat {};
  // stat follows links, so the mode read here is that of the file the target names.
  const bool hadOld = ::stat(target.c_str(), &oldStat) == 0;
  if (hadOld && S_ISDIR(oldStat.st_mode))
    throw EIniWriteError("Cannot create file \"" + fileName + "\". It is a folder");

  int fd = -1;
  fs::path temp;
  // O_EXCL makes open fail rather than reuse an existing file; only a name clash (EEXIST) is
  // retried with the next counter, up to 100 times, and any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                     std::to_string(gTempCounter++));
    // The copy of an existing file starts at 0600 and gets the old mode from fchmod below; a new
    // file gets newFileMode as reduced by the umask.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                hadOld ? 0600 : static_cast<mode_t>(newFileMode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    throw EIniWriteError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
  }
  auto fail = [&](const std::string& what) {
    // errno is saved first because close and unlink below may change it before the message is
    // built.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw EIniWriteError(what + " \"" + fileName + "\". " + std::strerror(err));
  };
  if (hadOld) (void)::fchmod(fd, oldStat.st_mode & 07777);  // keep the file's permissions
  if (!WriteAll(fd, bytes)) fail("Cannot write file");
  if (::fsync(fd) != 0) fail("Cannot write file");
  const int closeResult = ::close(fd);
  // Cleared so that fail does not close the descriptor a second time.
  fd = -1;
  if (closeResult != 0) fail("Cannot write file");
  // The temporary file lies in the target's folder, so rename replaces the target in one step on
  // the same file system.
  if (::rename(temp.c_str(), target.c_str()) != 0) fail("Cannot replace file");
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
}

int RemoveStaleIniTempFiles(const std::string& fileName) {
  std::error_code ec;
  fs::path target(fileName);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Example: "/cfg/app.ini" gives the prefix ".app.ini.tmp", and a leftover ".app.ini.tmp4321_7"
  // splits into pid "4321" and counter "7".
  const std::string prefix = "." + target.filename().string() + ".tmp";
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    // "<pid>_<counter>", digits only: anything else is not ours.
    std::string_view rest = std::string_view(name).substr(prefix.size());
    size_t sep = rest.find('_');
    // At most nine pid digits, so std::stol below cannot overflow.
    if (sep == 0 || sep == std::string_view::npos || sep + 1 == rest.size() || sep > 9) continue;
    auto digits = [](std::string_view t) {
      return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, sep)) || !digits(rest.substr(sep + 1))) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, sep))));
    // kill with signal 0 only probes; success or any error but ESRCH (such as EPERM for another
    // user's process) means the process may exist, so only ESRCH allows removal.
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code typeEc;
    // Symbolic links and other non-regular entries with a matching name are left alone.
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    std::error_code rmEc;
    if (fs::remove(it->path(), rmEc)) ++removed;
  }
  return removed;
}
