#include "run/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/posix/posix_file_system.h"
#include "support/screen_text.h"
#include "support/session.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

using testing::DirectoryNames;
using testing::FileExists;
using testing::ReadFile;
using testing::WriteFile;

const std::vector<std::string> kSessionFiles = {"KEPC.DAT", "KEPC.NEW", "elements.txt", "qthc.dat"};

class OutputFileTest : public ::testing::Test {
 protected:
  testing::Session session_;
};

TEST_F(OutputFileTest, EndsThatWriteNothingKeepTheEarlierFileByteForByte) {
  struct Case {
    const char* name;
    std::string keys;
    EndKind kind;
  };
  const Case cases[] = {
      {"quit", "q", EndKind::kQuit},
      {"break", "", EndKind::kBreak},
  };
  for (const Case& c : cases) {
    WriteFile("KEPC.NEW", "earlier\r\nfile\r\n");
    EXPECT_EQ(session_.RunWithFiles(c.keys).kind, c.kind) << c.name;
    EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier\r\nfile\r\n") << c.name;
    EXPECT_EQ(DirectoryNames(), kSessionFiles) << c.name;
  }
  ::unlink("KEPC.NEW");
  session_.RunWithFiles("q");
  EXPECT_FALSE(FileExists("KEPC.NEW"));  // an absent file stays absent
}

TEST_F(OutputFileTest, ASignalKeepsTheEarlierFile) {
  WriteFile("KEPC.NEW", "earlier");
  session_.signal_after_keys = 15;
  RunEnd end = session_.RunWithFiles("r");
  EXPECT_EQ(end.kind, EndKind::kSignal);
  EXPECT_EQ(end.ExitStatus(), 143);
  EXPECT_EQ(ReadFile("KEPC.NEW"), "earlier");
  EXPECT_EQ(DirectoryNames(), kSessionFiles);
}

TEST_F(OutputFileTest, NamingTheOldFileAsTheOutputUpdatesItInPlace) {
  RunEnd end = session_.Run({"elements.txt", "KEPC.DAT", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(end.kind, EndKind::kNormal);
  EXPECT_EQ(session_.state().slot_table.Line(1, 1), "SAT1");  // loaded before the replacement
  EXPECT_EQ(ReadFile("KEPC.DAT"), testing::FillerRecords(15));
}

TEST_F(OutputFileTest, TheReplacementKeepsPermissionsAndFollowsSymbolicLinks) {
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

TEST_F(OutputFileTest, ANewFileGetsThePermissionsTheUmaskLeaves) {
  mode_t mask = ::umask(027);
  RunEnd end = session_.Run({"elements.txt", "fresh.new", "KEPC.DAT"}, "\rrn");
  ::umask(mask);
  ASSERT_EQ(end.kind, EndKind::kNormal);
  struct stat info;
  ASSERT_EQ(::stat("fresh.new", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, NamesThatCannotBeWrittenEndWithTheIoErrorAtFileSelection) {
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

TEST_F(OutputFileTest, AFullDiskDuringTheRunKeepsTheEarlierFile) {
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
TEST_F(OutputFileTest, AnEndDuringTheCommitKeepsTheEarlierFileUnlessTheNewOneStands) {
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

TEST(OutputFileAloneTest, NoNameLeadsToTheNewFileBeforeTheCommit) {
  testing::TempDir dir;
  WriteFile("KEPC.NEW", "earlier");
  OutputFile output;
  platform::PosixFileSystem files;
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
TEST(OutputFileAloneTest, AFileInADirectoryThatTakesNoNewFileIsWrittenOverAtTheCommit) {
  testing::TempDir dir;
  ::mkdir("locked", 0755);
  WriteFile("locked/KEPC.NEW", "an earlier file, longer than the new one");
  if (std::system("chattr +i locked 2>/dev/null") != 0) GTEST_SKIP() << "no chattr here";
  {
    OutputFile dropped;
    platform::PosixFileSystem files;
    dropped.Create(files, "locked/KEPC.NEW");
    dropped.WriteLine("dropped");
    dropped.Discard();
  }
  std::string after_discard = ReadFile("locked/KEPC.NEW");
  OutputFile output;
  platform::PosixFileSystem files;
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
TEST(OutputFileAloneTest, AFileWithASecondNameStaysOneFile) {
  testing::TempDir dir;
  WriteFile("KEPC.NEW", "earlier");
  ASSERT_EQ(::link("KEPC.NEW", "other-name"), 0);
  struct stat before;
  ASSERT_EQ(::stat("KEPC.NEW", &before), 0);
  OutputFile output;
  platform::PosixFileSystem files;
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
TEST(OutputFileAloneTest, AFailureWhileWritingOverInPlaceWritesTheEarlierBytesBack) {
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
    OutputFile output;
    platform::PosixFileSystem files(write_call);
    output.Create(files, "KEPC.NEW");
    output.WriteLine(fresh.substr(0, 998));
    try {
      output.Commit();
      ADD_FAILURE() << "the commit went through";
    } catch (const RunEnd& end) {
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

TEST_F(OutputFileTest, DevicesAreWrittenDirectly) {
  EXPECT_EQ(session_.Run({"elements.txt", "/dev/null", "KEPC.DAT"}, "\rrn").kind, EndKind::kNormal);
  RunEnd full = session_.Run({"elements.txt", "/dev/full", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(full.kind, EndKind::kIoError);
  EXPECT_EQ(full.error.Number(), 101);
}

}  // namespace
}  // namespace solvarra::run
