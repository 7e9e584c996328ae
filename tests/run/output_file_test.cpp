#include "run/output_file.h"

#include <gtest/gtest.h>

#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

const std::vector<std::string> kSessionFiles = {"KEPC.DAT", "KEPC.NEW", "elements.txt", "qthc.dat"};

class OutputFileTest : public ::testing::Test {
 protected:
  testing::MemoryFileSystem& files() { return session_.files(); }
  // No new file was put in place, and no other name made.
  void ExpectNothingWritten(const std::string& what) {
    EXPECT_EQ(files().journal().IndexOf("commit KEPC.NEW"), -1) << what;
    EXPECT_EQ(files().Names(), kSessionFiles) << what;
  }
  testing::MemorySession session_;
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
    files().Put("KEPC.NEW", "earlier\r\nfile\r\n");
    EXPECT_EQ(session_.RunWithFiles(c.keys).kind, c.kind) << c.name;
    EXPECT_EQ(files().Contents("KEPC.NEW"), "earlier\r\nfile\r\n") << c.name;
    ExpectNothingWritten(c.name);
  }
  testing::MemorySession without_output;
  without_output.RunWithFiles("q");
  EXPECT_FALSE(without_output.files().Exists("KEPC.NEW"));  // an absent file stays absent
}

TEST_F(OutputFileTest, ASignalKeepsTheEarlierFile) {
  files().Put("KEPC.NEW", "earlier");
  session_.signal_after_keys = 15;
  RunEnd end = session_.RunWithFiles("r");
  EXPECT_EQ(end.kind, EndKind::kSignal);
  EXPECT_EQ(end.ExitStatus(), 143);
  EXPECT_EQ(files().Contents("KEPC.NEW"), "earlier");
  ExpectNothingWritten("signal");
}

TEST_F(OutputFileTest, NamingTheOldFileAsTheOutputUpdatesItInPlace) {
  RunEnd end = session_.Run({"elements.txt", "KEPC.DAT", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(end.kind, EndKind::kNormal);
  EXPECT_EQ(session_.state().slot_table.Line(1, 1), "SAT1");  // loaded before the replacement
  EXPECT_EQ(files().Contents("KEPC.DAT"), testing::FillerRecords(15));
}

// The runs below hold their files in memory, so that a test makes any
// operation fail and sees what the run did to the files, in order.
class MemoryOutputFileTest : public ::testing::Test {
 protected:
  MemoryOutputFileTest() { files().Put("KEPC.NEW", "earlier"); }
  testing::MemoryFileSystem& files() { return session_.files(); }
  // Whether the closing message, which tells of a file in place, is shown.
  bool ClosingMessageShown() {
    return testing::RowTrimmed(session_.screen(), 22).find("Satellites in yellow") !=
           std::string::npos;
  }
  testing::MemorySession session_;
};

using testing::FileOperation::kCommit;
using testing::FileOperation::kWrite;

constexpr int kTermination = 15;  // SIGTERM's number, as the terminal reports it

end::IoError PermissionDenied() { return end::IoError::OfSystem(13, "Permission denied"); }
end::IoError DiskFull() { return end::IoError::Own(end::ErrorKind::kDiskFull); }

TEST_F(MemoryOutputFileTest, AFileThatCannotBeMadeEndsTheRunAtFileSelection) {
  files().Fail(testing::Fault(testing::FileOperation::kCreate, PermissionDenied()));
  RunEnd end = session_.Run({"elements.txt", "KEPC.NEW", "KEPC.DAT"}, "\rrn");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error, PermissionDenied());
  EXPECT_EQ(end.ExitStatus(), 13);
  EXPECT_EQ(end.location, "create KEPC.NEW");
  EXPECT_EQ(session_.terminal().KeysLeft(), 3u) << "no question was asked";
  EXPECT_EQ(files().Contents("KEPC.NEW"), "earlier");
}

// A failure while the new file is stored, or while it is put in place, ends
// the run with its error; nothing is in place, so no closing message.
TEST_F(MemoryOutputFileTest, AFailureOfTheCommitEndsTheRunWithTheEarlierFileKept) {
  struct Case {
    const char* what;
    testing::Fault fault;
    int number;
    std::string location;
  };
  const Case cases[] = {
      {"a full disk at the first write", testing::Fault(kWrite, DiskFull()), 101, "write KEPC.NEW"},
      {"a full disk at a later write", testing::Fault(kWrite, DiskFull()).Nth(3), 101,
       "write KEPC.NEW"},
      {"a refused replacement", testing::Fault(kCommit, PermissionDenied()), 13, "commit KEPC.NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemorySession session;
    session.files().Put("KEPC.NEW", "earlier");
    session.files().write_size = 100;
    session.files().Fail(c.fault);
    RunEnd end = session.RunWithFiles("rn");
    EXPECT_EQ(end.kind, EndKind::kIoError);
    EXPECT_EQ(end.error.Number(), c.number);
    EXPECT_EQ(end.location, c.location);
    EXPECT_EQ(session.files().Contents("KEPC.NEW"), "earlier");
    EXPECT_EQ(session.files().journal().IndexOf("commit KEPC.NEW"), -1);
    EXPECT_EQ(testing::RowTrimmed(session.screen(), 22).find("Satellites in yellow"),
              std::string::npos);
  }
}

// A break or signal that comes while the new file is stored ends the run as
// it asks, with the earlier file kept and no closing message.
TEST_F(MemoryOutputFileTest, AnEndDuringTheCommitKeepsTheEarlierFile) {
  for (bool is_break : {true, false}) {
    SCOPED_TRACE(is_break ? "a break" : "SIGTERM");
    files().Put("KEPC.NEW", "earlier");
    files().journal().before_operation = [&](testing::FileOperation operation, const std::string&) {
      if (operation != testing::FileOperation::kWrite) return;
      if (is_break) {
        session_.terminal().RequestBreakNow();
      } else {
        session_.terminal().RequestSignalNow(kTermination);
      }
    };
    RunEnd end = session_.RunWithFiles("rn");
    EXPECT_EQ(end.kind, is_break ? EndKind::kBreak : EndKind::kSignal);
    EXPECT_EQ(end.ExitStatus(), is_break ? 255 : 128 + kTermination);
    EXPECT_EQ(files().Contents("KEPC.NEW"), "earlier");
    EXPECT_FALSE(ClosingMessageShown());
  }
}

// A failed read of the input ends the run with its error before anything is
// stored: the earlier file stays.
TEST_F(MemoryOutputFileTest, AFailedReadOfTheInputKeepsTheEarlierFile) {
  files().Put("elements.txt", "AO-7\r\n");
  files().Fail(
      testing::Fault(testing::FileOperation::kRead, end::IoError::OfSystem(5, "Input/output error"))
          .OnFile("elements.txt"));
  RunEnd end = session_.RunWithFiles("rn");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), 5);
  EXPECT_EQ(end.location, "read elements.txt");
  EXPECT_EQ(files().Contents("KEPC.NEW"), "earlier");
  EXPECT_EQ(files().journal().IndexOf("commit KEPC.NEW"), -1);
}

// The old file is read under a shared lock and closed right after: by the
// time the new file is written (when this run may lock the old file to write
// it over in place), the run no longer holds it.
TEST_F(MemoryOutputFileTest, TheOldFileIsClosedBeforeTheNewFileIsWritten) {
  EXPECT_EQ(session_.RunWithFiles("un").kind, EndKind::kNormal);
  const testing::FileJournal& journal = files().journal();
  ASSERT_NE(journal.IndexOf("lock KEPC.DAT"), -1);
  EXPECT_LT(journal.IndexOf("lock KEPC.DAT"), journal.IndexOf("close KEPC.DAT"));
  EXPECT_LT(journal.IndexOf("close KEPC.DAT"), journal.IndexOf("write KEPC.NEW"));
  EXPECT_EQ(session_.state().old_file, nullptr);
}

// Nothing reaches the name before the commit: the lines are stored then, in
// one go, each with its CR LF; a discarded file leaves the name as it was.
TEST(OutputFileAloneTest, TheLinesReachTheNameOnlyAtTheCommit) {
  testing::MemoryFileSystem files;
  files.Put("KEPC.NEW", "earlier");
  OutputFile dropped;
  dropped.Create(files, "KEPC.NEW");
  dropped.WriteLine("dropped");
  dropped.Discard();
  EXPECT_EQ(files.Contents("KEPC.NEW"), "earlier");
  OutputFile output;
  output.Create(files, "KEPC.NEW");
  output.WriteLine("new");
  output.WriteLine("");
  EXPECT_EQ(files.Contents("KEPC.NEW"), "earlier");
  output.Commit();
  EXPECT_EQ(output.LineCount(), 2u);
  EXPECT_EQ(files.Contents("KEPC.NEW"), "new\r\n\r\n");
  EXPECT_EQ(files.events(),
            (std::vector<std::string>{"create KEPC.NEW", "discard KEPC.NEW", "create KEPC.NEW",
                                      "write KEPC.NEW 7", "commit KEPC.NEW"}));
}

TEST(OutputFileAloneTest, AWriteToAFileNotMadeIsError103) {
  OutputFile output;
  try {
    output.WriteLine("x");
    ADD_FAILURE() << "the line was taken";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.error.Number(), 103);
  }
}

}  // namespace
}  // namespace solvarra::run
