/*
 * Tests the guard that keeps two copies of the program off one settings folder.
 * SingleInstanceFileName turns a folder into a lock file name. FlockHolderFromProcLocks finds the
 * pid holding a flock in text laid out like /proc/locks. TSingleInstanceLock::Acquire locks the
 * settings folder and, when a runtime folder is given, a file there holding the pid and the
 * folder. It reports sirTaken, sirHeld with the holder's pid, or sirNoLock. The lock tests work in
 * a temporary folder, and one forks a child to hold the lock and then kills it.
 */
#include "infra/files/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/test_support.h"

namespace fs = std::filesystem;
using testsupport::TTempDir;

namespace {

TEST(SingleInstanceFileName, NamesTheFolderSafelyAndDistinctly) {
  struct TCase {
    const char* Folder;
    const char* Expected;
  } cases[] = {
      {"/home/pokladna/.config/TavroDisplay/Settings/",
       "TavroDisplay.home-pokladna-.config-TavroDisplay-Settings.lock"},
      {"/home/pokladna/.config/TavroDisplay/Settings",  // with or without the separator
       "TavroDisplay.home-pokladna-.config-TavroDisplay-Settings.lock"},
      {"/opt/my-display 2/Settings/", "TavroDisplay.opt-my%2Ddisplay%202-Settings.lock"},
      {"/opt/a//b/../c/Settings/", "TavroDisplay.opt-a-c-Settings.lock"},
  };
  // The path's '/' become '-', after doubled separators and '..' are resolved. A '-' or space
  // inside a part is written as %2D or %20.
  for (const TCase& c : cases) EXPECT_EQ(SingleInstanceFileName(c.Folder), c.Expected) << c.Folder;
  // "-" in a name must not make two folders share a file.
  EXPECT_NE(SingleInstanceFileName("/a-b/Settings/"), SingleInstanceFileName("/a/b/Settings/"));

  // Long paths stay within a file name's 255 bytes and still differ in their last part.
  const std::string deep = "/" + std::string(300, 'x') + "/";
  const std::string one = SingleInstanceFileName(deep + "one/");
  const std::string two = SingleInstanceFileName(deep + "two/");
  EXPECT_LE(one.size(), 255u);
  EXPECT_NE(one, two);
}

TEST(FlockHolderFromProcLocks, FindsTheHolderOfThatFileOnly) {
  const dev_t dev = makedev(0x08, 0x01);
  const std::string text =
      "1: POSIX  ADVISORY  WRITE 111 08:01:5678 0 EOF\n"     // fcntl lock, not flock
      "2: FLOCK  ADVISORY  WRITE 222 08:02:5678 0 EOF\n"     // other device
      "3: FLOCK  ADVISORY  WRITE 333 08:01:5678 0 EOF\n"     // the one
      "3: -> FLOCK  ADVISORY  WRITE 444 08:01:5678 0 EOF\n"  // a waiter
      "4: FLOCK  ADVISORY  WRITE 555 fd:01:5678 0 EOF\n"
      "garbage line\n";
  // Only FLOCK entries with the same device and inode count. The POSIX entry, the other device and
  // the waiter line marked '->' are skipped, so 333 is found.
  EXPECT_EQ(FlockHolderFromProcLocks(text, dev, 5678), 333);
  // The device field is hex major:minor, so fd:01 matches makedev(0xfd, 0x01).
  EXPECT_EQ(FlockHolderFromProcLocks(text, makedev(0xfd, 0x01), 5678), 555);
  // No matching entry and empty text both give 0.
  EXPECT_EQ(FlockHolderFromProcLocks(text, dev, 9999), 0);
  EXPECT_EQ(FlockHolderFromProcLocks("", dev, 5678), 0);
}

class SingleInstanceLockTest : public ::testing::Test {
 protected:
  std::string Settings(const char* name = "Settings") const { return fDir.Dir() + name + "/"; }
  std::string Runtime() const { return fDir.Dir() + "run"; }
  // Only the runtime folder is made up front; settings folders are left for Acquire to create.
  void SetUp() override { fs::create_directories(Runtime()); }

  TTempDir fDir{"tavro_instance"};
};

TEST_F(SingleInstanceLockTest, SecondCopyOnTheSameFolderIsRefusedWithThePid) {
  // Either lock alone must be enough: copies started with and without a runtime folder
  // (a user unit and a shell without XDG_RUNTIME_DIR) still see each other.
  struct TCase {
    bool FirstRuntime, SecondRuntime;
  } cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.FirstRuntime) + std::to_string(c.SecondRuntime));
    TSingleInstanceLock first, second;
    ASSERT_EQ(first.Acquire(Settings(), c.FirstRuntime ? Runtime() : ""), sirTaken)
        << first.Message();
    EXPECT_EQ(second.Acquire(Settings(), c.SecondRuntime ? Runtime() : ""), sirHeld);
    // The holder is this process, since both locks are taken here.
    EXPECT_EQ(second.HolderPid(), ::getpid());
    // The message names the folder in canonical form with a trailing '/'.
    const std::string folder = fs::canonical(Settings()).string() + "/";
    EXPECT_NE(second.Message().find("pid " + std::to_string(::getpid())), std::string::npos)
        << second.Message();
    EXPECT_NE(second.Message().find(folder), std::string::npos) << second.Message();
    // A refused copy holds nothing: once the first is gone, the next one runs.
    first.Release();
    TSingleInstanceLock third;
    EXPECT_EQ(third.Acquire(Settings(), Runtime()), sirTaken) << third.Message();
  }
}

TEST_F(SingleInstanceLockTest, DifferentFoldersRunSideBySideAndTheFileNamesTheHolder) {
  TSingleInstanceLock a, b;
  ASSERT_EQ(a.Acquire(Settings("one"), Runtime()), sirTaken);
  ASSERT_EQ(b.Acquire(Settings("two"), Runtime()), sirTaken);
  EXPECT_TRUE(fs::is_directory(Settings("one")));  // created for the lock
  std::ifstream in(a.RuntimeFile());
  std::string pid, folder;
  std::getline(in, pid);
  std::getline(in, folder);
  EXPECT_EQ(pid, std::to_string(::getpid()));
  EXPECT_EQ(folder, fs::canonical(Settings("one")).string() + "/");
}

TEST_F(SingleInstanceLockTest, ReadOnlySettingsFolderStillLocks) {
  // Neither a write to the folder nor a runtime folder is needed for the folder's own lock.
  fs::create_directories(Settings());
  // Read and search only for the owner, so nothing can be created inside the folder.
  fs::permissions(Settings(), fs::perms::owner_read | fs::perms::owner_exec);
  TSingleInstanceLock first, second;
  EXPECT_EQ(first.Acquire(Settings(), ""), sirTaken) << first.Message();
  EXPECT_EQ(second.Acquire(Settings(), ""), sirHeld);
}

TEST_F(SingleInstanceLockTest, NoWayToLockIsSaidButDoesNotStopTheStart) {
  std::ofstream(fDir.File("plain")) << "x";
  TSingleInstanceLock lock;
  // A path that runs through a regular file cannot become a folder, so no lock is possible. The
  // message names the settings path.
  EXPECT_EQ(lock.Acquire(fDir.File("plain") + "/Settings/", ""), sirNoLock);
  EXPECT_NE(lock.Message().find("Settings"), std::string::npos) << lock.Message();
}

TEST_F(SingleInstanceLockTest, LockOfAKilledHolderIsGoneAtOnce) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSingleInstanceLock held;
    // The child reports over the pipe whether it took the lock, then waits in pause, holding it,
    // until it is killed.
    char ok = held.Acquire(Settings(), Runtime()) == sirTaken ? '1' : '0';
    // _exit skips the exit handlers of the forked test process.
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ok, '1');

  TSingleInstanceLock second;
  EXPECT_EQ(second.Acquire(Settings(), Runtime()), sirHeld);
  // HolderPid names the child, not this process.
  EXPECT_EQ(second.HolderPid(), child);

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  TSingleInstanceLock third;
  // Once the child is killed and reaped, its locks are gone, and a new Acquire succeeds without
  // waiting.
  EXPECT_EQ(third.Acquire(Settings(), Runtime()), sirTaken) << third.Message();
}

}  // namespace
