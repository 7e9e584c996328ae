// Runs in process over the POSIX file system, for what the run meets only
// there: permissions and the umask, symbolic and hard links, the system's
// error numbers, devices, descriptors and locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "support/disk_session.h"
#include "support/screen_text.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

using testing::DirectoryNames;
using testing::ReadFile;
using testing::WriteFile;

const std::vector<std::string> kSessionFiles = {"KEPC.DAT", "KEPC.NEW", "elements.txt", "qthc.dat"};

class PosixSessionTest : public ::testing::Test {
 protected:
  testing::DiskSession session_;
};

TEST_F(PosixSessionTest, TheReplacementKeepsPermissionsAndFollowsSymbolicLinks) {
  ASSERT_EQ(::symlink("real.new", "link.new"), 0);
  // The set-group-id bit too: it must be set after the owner is taken over.
  for (mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0664}, mode_t{02750}}) {
    WriteFile("real.new", "earlier");
    ASSERT_EQ(::chmod("real.new", mode), 0);
    ASSERT_EQ(session_.Run({"elements.txt", "link.new", "KEPC.DAT"}, "\rrn").kind,
              EndKind::kNormal);
    struct stat info;
    ASSERT_EQ(::lstat("link.new", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat("real.new", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadFile("real.new"), testing::FillerRecords(15));
  }
}

TEST_F(PosixSessionTest, ANewFileGetsThePermissionsTheUmaskLeaves) {
  mode_t mask = ::umask(027);
  RunEnd end = session_.Run({"elements.txt", "fresh.new", "KEPC.DAT"}, "\rrn");
  ::umask(mask);
  ASSERT_EQ(end.kind, EndKind::kNormal);
  struct stat info;
  ASSERT_EQ(::stat("fresh.new", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(PosixSessionTest, NamesThatCannotBeWrittenEndWithTheIoErrorAtFileSelection) {
  WriteFile("readonly.new", "keep me");
  ::chmod("readonly.new", 0444);
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"nodir/KEPC.NEW", ENOENT},
      {"readonly.new", EACCES},
      {"elements.txt/x", ENOTDIR},
  };
  for (const Case& c : cases) {
    RunEnd end = session_.Run({"elements.txt", c.name, "KEPC.DAT"}, "\rrn");
    EXPECT_EQ(end.kind, EndKind::kIoError) << c.name;
    EXPECT_EQ(end.error.Number(), c.error) << c.name;
    EXPECT_EQ(end.ExitStatus(), c.error);
    EXPECT_EQ(end.location, "create " + c.name);
    EXPECT_EQ(session_.terminal().KeysLeft(), 3u) << "no question was asked";
  }
  EXPECT_EQ(ReadFile("readonly.new"), "keep me");
}

TEST_F(PosixSessionTest, AFullDiskDuringTheRunKeepsTheEarlierFile) {
  WriteFile("KEPC.NEW", "earlier");
  std::size_t budget = 100;
  session_.write_call = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
    if (budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    std::size_t now = std::min(count, budget);
    budget -= now;
    return ::write(fd, bytes, now);
  };
  RunEnd end = session_.RunWithFiles("rn");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), 101);
  EXPECT_EQ(end.location, "write KEPC.NEW");
  EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
  EXPECT_EQ(DirectoryNames(), kSessionFiles);
  // The closing message tells of a file in place; this run has none.
  EXPECT_EQ(testing::RowTrimmed(session_.screen(), 22).find("Satellites in yellow"),
            std::string::npos);
}

// A break or signal that comes while the new file is written still ends the
// run with the earlier file kept, up to the rename that puts the new one in
// place. A file written over in place (here one with a second link) is the
// new one once the writing is done: the end comes too late then, and the run
// ends as the success it is.
TEST_F(PosixSessionTest, AnEndDuringTheCommitKeepsTheEarlierFileUnlessTheNewOneStands) {
  struct Case {
    const char* what;
    bool is_break;
    bool in_place;
  };
  for (const Case& c :
       {Case{"a break, a new file", true, false}, Case{"SIGTERM, a new file", false, false},
        Case{"a break, in place", true, true}, Case{"SIGTERM, in place", false, true}}) {
    SCOPED_TRACE(c.what);
    ::unlink("other-name");
    WriteFile("KEPC.NEW", "earlier");
    if (c.in_place) {
      ASSERT_EQ(::link("KEPC.NEW", "other-name"), 0);
    }
    session_.write_call = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (c.is_break) {
        session_.terminal().RequestBreakNow();
      } else {
        session_.terminal().RequestSignalNow(SIGTERM);
      }
      return ::write(fd, bytes, count);
    };
    RunEnd end = session_.RunWithFiles("rn");
    bool closing_message =
        testing::RowTrimmed(session_.screen(), 22).find("Satellites in yellow") !=
        std::string::npos;
    if (c.in_place) {
      EXPECT_EQ(end.kind, EndKind::kNormal);
      EXPECT_EQ(end.ExitStatus(), 0);
      EXPECT_EQ(ReadFile("KEPC.NEW"), testing::FillerRecords(15));
      EXPECT_TRUE(closing_message);
    } else {
      EXPECT_EQ(end.kind, c.is_break ? EndKind::kBreak : EndKind::kSignal);
      EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
      EXPECT_EQ(DirectoryNames(), kSessionFiles);
      EXPECT_FALSE(closing_message);
    }
  }
}

TEST_F(PosixSessionTest, DevicesAreWrittenDirectly) {
  EXPECT_EQ(session_.Run({"elements.txt", "/dev/null", "KEPC.DAT"}, "\rrn").kind, EndKind::kNormal);
  RunEnd full = session_.Run({"elements.txt", "/dev/full", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(full.kind, EndKind::kIoError);
  EXPECT_EQ(full.error.Number(), 101);
}

// With no descriptor left, every name would fail to open: asking again
// would never end.
TEST_F(PosixSessionTest, AnOpenThatFailsForWantOfDescriptorsEndsTheRunWithTheIoError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to check the run";
#endif
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest_free = ::dup(STDERR_FILENO);
  ::close(lowest_free);
  rlimit lowered = saved;
  lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  RunEnd end = session_.Run({"elements.txt"}, "");
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), EMFILE);
  EXPECT_EQ(end.location, "open elements.txt");
}

// The old file is read under a shared lock and closed right after: by the
// time the new file is written (the moment this run may lock the old file
// for writing over it in place), no descriptor of the run holds it, and a
// writer's lock is granted at once.
TEST_F(PosixSessionTest, TheOldFileIsClosedAndUnlockedBeforeTheNewFileIsWritten) {
  std::filesystem::path old_file = std::filesystem::canonical("KEPC.DAT");
  int descriptors_on_old_file = -1;
  bool writer_locked = false;
  session_.write_call = [&](int fd, const void* bytes, std::size_t count) {
    descriptors_on_old_file = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path(), error) == old_file) ++descriptors_on_old_file;
    }
    int writer = ::open(old_file.c_str(), O_RDONLY | O_CLOEXEC);
    writer_locked = ::flock(writer, LOCK_EX | LOCK_NB) == 0;
    ::close(writer);
    return ::write(fd, bytes, count);
  };
  EXPECT_EQ(session_.RunWithFiles("un").kind, EndKind::kNormal);
  EXPECT_EQ(descriptors_on_old_file, 0);
  EXPECT_TRUE(writer_locked);
  EXPECT_EQ(session_.state().old_file, nullptr);
}

// Another run holds the old file: as the output too (its turn), or while
// it writes it over in place (a reader's shared lock waits for it). The run
// says on the message panel what it waits for, and a run nobody watches
// gives up at its limit (here at once) with 75, nothing written.
TEST_F(PosixSessionTest, AWaitForAnotherRunsLockIsShownAndEndsAtItsLimitWithNothingWritten) {
  for (const char* output : {"KEPC.DAT", "KEPC.NEW"}) {
    SCOPED_TRACE(output);
    WriteFile("KEPC.NEW", "earlier");
    std::string old_file = ReadFile("KEPC.DAT");
    int other_run = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other_run, LOCK_EX), 0);
    RunConfig config = testing::NamesGiven({"elements.txt", output, "KEPC.DAT"});
    config.lock_wait_limit = std::chrono::milliseconds(0);
    RunEnd end = session_.RunBy(config, "\run");
    ::close(other_run);
    EXPECT_EQ(end.kind, EndKind::kBusy);
    EXPECT_EQ(end.ExitStatus(), 75);
    EXPECT_EQ(end.reason, "another run still holds KEPC.DAT after 0 s; nothing written");
    EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 1),
              "Waiting for another run to finish with KEPC.DAT");
    EXPECT_EQ(ReadFile("KEPC.DAT"), old_file);
    EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
    EXPECT_EQ(DirectoryNames(), kSessionFiles);
  }
}

// Once the lock comes, the message goes, and the questions stand where it
// stood.
TEST_F(PosixSessionTest, ALockThatComesClearsTheWaitsMessage) {
  int other_run = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other_run, LOCK_EX), 0);
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(other_run);
  });
  RunEnd end = session_.Run({"elements.txt", "KEPC.DAT", "KEPC.DAT"}, "\rq");
  other.join();
  EXPECT_EQ(end.kind, EndKind::kQuit);
  EXPECT_EQ(testing::AreaRow(session_.screen(), console::kMessageLayout, 1).find("Waiting"),
            std::string::npos);
}

// Another process's descriptor on a regular file, open for reading alone
// or for writing at its own offset, names that file: it is replaced whole,
// as the same file, never appended to. A name whose file was removed since
// has nothing to replace and is refused.
TEST_F(PosixSessionTest, AnotherProcesssDescriptorOnAFileNamesThatFile) {
  for (const char* name : {"read.new", "appended.new", "removed.new"}) {
    WriteFile(name, "EARLIER FILE\r\n");
  }
  ASSERT_EQ(std::system("sleep 30 < read.new 3>> appended.new 4< removed.new & echo $! > holder"),
            0);
  std::string holder = "/proc/" + ReadFile("holder").substr(0, ReadFile("holder").size() - 1);
  // The shell opens each file on a free descriptor first and moves it after:
  // until the last move, fd 4 may name another of the files, and fd 0 not
  // yet read.new.
  auto names = [&holder](const char* descriptor, const char* file) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(holder + descriptor, error);
    return !error && target.filename() == file;
  };
  for (int tries = 0;
       tries < 500 && !(names("/fd/0", "read.new") && names("/fd/3", "appended.new") &&
                        names("/fd/4", "removed.new"));
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::unlink("removed.new"), 0);
  for (auto [descriptor, file] : {std::pair{"/fd/0", "read.new"}, {"/fd/3", "appended.new"}}) {
    SCOPED_TRACE(descriptor);
    ASSERT_EQ(::chmod(file, 0640), 0);
    RunEnd end = session_.Run({"elements.txt", holder + descriptor, "KEPC.DAT"}, "\rrn");
    EXPECT_EQ(end.kind, EndKind::kNormal);
    EXPECT_EQ(ReadFile(file), testing::FillerRecords(15));
    struct stat after;
    ASSERT_EQ(::stat(file, &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
  }
  RunEnd end = session_.Run({"elements.txt", holder + "/fd/4", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), ENOENT);
  EXPECT_EQ(end.location, "create " + holder + "/fd/4");
  ::kill(std::stoi(holder.substr(6)), SIGKILL);
}

}  // namespace
}  // namespace solvarra::run
