#include "platform/posix/file_commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_file_system.h"
#include "run/output_file.h"
#include "support/disk_session.h"

namespace solvarra::platform {
namespace {

using testing::DirectoryNames;
using testing::ReadFile;
using testing::WriteFile;

// The new file's lines, each ended by CR LF, stored at the commit.
TEST(FileCommitTest, WritesLinesWithCrLf) {
  testing::TempDir dir;
  PosixFileSystem files;
  run::OutputFile output;
  output.Create(files, "out");
  output.WriteLine("one");
  output.WriteLine("");
  output.Commit();
  EXPECT_EQ(output.LineCount(), 2u);
  EXPECT_EQ(testing::ReadFile("out"), "one\r\n\r\n");
}

TEST(FileCommitTest, AShortWriteOrAFullDiskIsError101AndOtherFailuresCarryTheirNumber) {
  struct Case {
    ssize_t first;
    ssize_t then;
    int error;
    int expected;
  };
  const Case cases[] = {
      {3, -1, ENOSPC, 101},  // short write, then the disk is full
      {0, 0, 0, 101},        // nothing stored
      {-1, -1, EIO, EIO},
      {-1, -1, EBADF, EBADF},
  };
  for (const Case& c : cases) {
    int calls = 0;
    PosixFileSystem files([&](int, const void*, std::size_t) -> ssize_t {
      ssize_t result = calls++ == 0 ? c.first : c.then;
      if (result < 0) errno = c.error;
      return result;
    });
    run::OutputFile output;
    output.Create(files, "/dev/null");
    output.WriteLine("text");
    try {
      output.Commit();
      ADD_FAILURE() << "no error for " << c.expected;
    } catch (const end::RunEnd& end) {
      EXPECT_EQ(end.kind, end::EndKind::kIoError);
      EXPECT_EQ(end.error.Number(), c.expected);
      EXPECT_EQ(end.location, "write /dev/null");
    }
  }
}

TEST(FileCommitTest, DevFullIsAFullDisk) {
  PosixFileSystem files;
  run::OutputFile output;
  output.Create(files, "/dev/full");
  output.WriteLine("x");
  try {
    output.Commit();
    ADD_FAILURE() << "no error";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.error.Number(), 101);
  }
}

TEST(FileCommitTest, NoNameLeadsToTheNewFileBeforeTheCommit) {
  testing::TempDir dir;
  WriteFile("KEPC.NEW", "earlier");
  run::OutputFile output;
  PosixFileSystem files;
  output.Create(files, "KEPC.NEW");
  output.WriteLine("new");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"});
  EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
  output.Commit();
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"});
  EXPECT_EQ(ReadFile("KEPC.NEW"), "new\r\n");
}

// A directory that takes no new entry: the file in it is written over in
// place, and only at the commit.
TEST(FileCommitTest, AFileInADirectoryThatTakesNoNewFileIsWrittenOverAtTheCommit) {
  testing::TempDir dir;
  ::mkdir("locked", 0755);
  WriteFile("locked/KEPC.NEW", "an earlier file, longer than the new one");
  if (std::system("chattr +i locked 2>/dev/null") != 0) GTEST_SKIP() << "no chattr here";
  {
    run::OutputFile dropped;
    PosixFileSystem files;
    dropped.Create(files, "locked/KEPC.NEW");
    dropped.WriteLine("dropped");
    dropped.Discard();
  }
  std::string after_discard = ReadFile("locked/KEPC.NEW");
  run::OutputFile output;
  PosixFileSystem files;
  output.Create(files, "locked/KEPC.NEW");
  output.WriteLine("new");
  std::string before_commit = ReadFile("locked/KEPC.NEW");
  output.Commit();
  std::string committed = ReadFile("locked/KEPC.NEW");
  [[maybe_unused]] int ignored = std::system("chattr -i locked");
  EXPECT_EQ(after_discard, "an earlier file, longer than the new one");
  EXPECT_EQ(before_commit, "an earlier file, longer than the new one");
  EXPECT_EQ(committed, "new\r\n");
}

// A file with a second name is written over in place: a new file would take
// this name from it, and the other name would keep the old satellites.
TEST(FileCommitTest, AFileWithASecondNameStaysOneFile) {
  testing::TempDir dir;
  WriteFile("KEPC.NEW", "earlier");
  ASSERT_EQ(::link("KEPC.NEW", "other-name"), 0);
  struct stat before;
  ASSERT_EQ(::stat("KEPC.NEW", &before), 0);
  run::OutputFile output;
  PosixFileSystem files;
  output.Create(files, "KEPC.NEW");
  output.WriteLine("new");
  output.Commit();
  struct stat after;
  ASSERT_EQ(::stat("KEPC.NEW", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadFile("other-name"), "new\r\n");
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"KEPC.NEW", "other-name"}));
}

// Writing over a file in place fails at every step it has: the file then
// holds its earlier bytes, longer or shorter than the new ones, and only a
// failure to write those back leaves it otherwise, said in the end's second
// report.
TEST(FileCommitTest, AFailureWhileWritingOverInPlaceWritesTheEarlierBytesBack) {
  const std::string longer(3000, 'L');  // longer than the new bytes
  const std::string shorter = "short";
  const std::string fresh = std::string(1000, 'n');
  struct Case {
    const char* what;
    std::string earlier;
    std::size_t budget;  // bytes written before every write fails
    bool restore_fails;  // the writes of the earlier bytes fail too
    int code;
  };
  const Case cases[] = {
      {"no byte stored, longer", longer, 0, false, 101},
      {"part stored, longer", longer, 600, false, 101},
      {"no byte stored, shorter", shorter, 0, false, 101},
      {"part stored, shorter", shorter, 600, false, 101},
      {"the way back fails too", longer, 600, true, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    WriteFile("KEPC.NEW", c.earlier);
    ASSERT_EQ(::link("KEPC.NEW", "other-name"), 0);  // written over in place
    std::size_t budget = c.budget;
    bool failed = false;
    auto write_call = [&](int fd, const void* bytes, std::size_t count) -> ssize_t {
      if (failed && !c.restore_fails) return ::write(fd, bytes, count);
      if (budget == 0) {
        failed = true;
        errno = ENOSPC;
        return -1;
      }
      std::size_t now = std::min(count, budget);
      budget -= now;
      return ::write(fd, bytes, now);
    };
    run::OutputFile output;
    PosixFileSystem files(write_call);
    output.Create(files, "KEPC.NEW");
    output.WriteLine(fresh.substr(0, 998));
    try {
      output.Commit();
      ADD_FAILURE() << "the commit went through";
    } catch (const end::RunEnd& end) {
      EXPECT_EQ(end.error.Number(), c.code);
      EXPECT_EQ(end.location, "write KEPC.NEW");
      if (c.restore_fails) {
        ASSERT_TRUE(end.undo_error);
        EXPECT_EQ(end.undo_error->Number(), 101);
        EXPECT_EQ(end.undo_location, "restore KEPC.NEW");
      } else {
        EXPECT_FALSE(end.undo_error);
        EXPECT_EQ(ReadFile("KEPC.NEW"), c.earlier);
      }
    }
  }
}

// An observer whose run was asked to end (a break, SIGTERM) at a moment
// when no call was cut short: it ends the run at its next look.
class EndingObserver : public text::WaitObserver {
 public:
  void BeforeWait() override {}
  void AfterWait() override {
    if (end_asked) throw end::RunEnd::Signal(SIGTERM);
  }
  bool end_asked = false;
};

// Until the first byte is written over the file, an end asked for in the
// lock's wait or the reading back of the earlier bytes (a regular file's
// read is never cut short) ends the run with the file untouched; once the
// writing has begun, the run sees it only after the sync.
TEST(FileCommitTest, AnEndAskedForBeforeTheFirstByteWrittenInPlaceKeepsTheFile) {
  for (bool before_writing : {true, false}) {
    SCOPED_TRACE(before_writing ? "asked before the writing" : "asked in the writing");
    testing::TempDir dir;
    WriteFile("KEPC.NEW", "earlier");
    ASSERT_EQ(::link("KEPC.NEW", "other-name"), 0);  // written over in place
    EndingObserver observer;
    observer.end_asked = before_writing;
    auto write_call = [&](int fd, const void* bytes, std::size_t count) {
      observer.end_asked = true;
      return ::write(fd, bytes, count);
    };
    run::OutputFile output;
    PosixFileSystem files(write_call);
    output.Create(files, "KEPC.NEW", &observer);
    output.WriteLine("new");
    if (before_writing) {
      EXPECT_THROW(output.Commit(), end::RunEnd);
      EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
    } else {
      output.Commit();
      EXPECT_EQ(ReadFile("KEPC.NEW"), "new\r\n");
    }
  }
}

// A run whose output is its old file holds the file from its turn to the
// end of its commit, whichever way the new file is put there; a failing
// lock call is the run's I/O error.
TEST(FileCommitTest, TheTurnHoldsTheFileUntilTheNewFileStands) {
  for (bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "written over in place" : "replaced");
    testing::TempDir dir;
    WriteFile("KEPC.DAT", "earlier");
    if (second_name) {
      ASSERT_EQ(::link("KEPC.DAT", "other-name"), 0);
    }
    auto held_by_another = [] {
      int fd = ::open("KEPC.DAT", O_RDONLY | O_CLOEXEC);
      bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      ::close(fd);
      return held;
    };
    bool held_while_written = false;
    auto write_call = [&](int fd, const void* bytes, std::size_t count) {
      held_while_written = held_by_another();
      return ::write(fd, bytes, count);
    };
    run::OutputFile output;
    PosixFileSystem files(write_call);
    output.Create(files, "KEPC.DAT");
    EXPECT_FALSE(held_by_another());
    EXPECT_TRUE(output.TakeTurn());
    EXPECT_TRUE(held_by_another());
    output.WriteLine("new");
    output.Commit();
    EXPECT_TRUE(held_while_written);
    EXPECT_FALSE(held_by_another());
    EXPECT_EQ(ReadFile("KEPC.DAT"), "new\r\n");
  }
}

}  // namespace
}  // namespace solvarra::platform
