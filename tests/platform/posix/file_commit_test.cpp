#include "platform/posix/file_commit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_file_system.h"
#include "run/output_file.h"
#include "support/session.h"

namespace solvarra::platform {
namespace {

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

}  // namespace
}  // namespace solvarra::platform
