#include "platform/windows/file_commit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/handle_source.h"
#include "platform/windows/handle_streams.h"
#include "platform/windows/names.h"
#include "platform/windows/windows_file_system.h"
#include "support/disk_session.h"

namespace solvarra::platform {
namespace {

using end::RunEnd;
using testing::DirectoryNames;
using testing::FileExists;
using testing::ReadFile;
using testing::ReadWide;
using testing::TempDir;
using testing::WriteFile;

// The I/O error that `action` ends with; code 0 when it ends without one.
template <typename Action>
RunEnd EndOf(Action action) {
  // Anything thrown that is not a RunEnd passes through here and fails the test in gtest, so an
  // unexpected exception is not mistaken for an I/O error.
  try {
    action();
  } catch (const RunEnd& end) {
    return end;
  }
  return RunEnd::Normal();
}

// The directory listing after the commit matters as much as the content: a temporary or a backup
// left behind would show as a second name.
TEST(WindowsFileCommitTest, PutsTheNewFileInPlaceUnderANewOrAnExistingName) {
  for (bool existing : {false, true}) {
    TempDir dir;
    if (existing) WriteFile("KEPC.NEW", "EARLIER BYTES");
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW");
    // Until Commit the target must look untouched: the old bytes when it existed, no file at all
    // when it did not. Creating or truncating it in Create would break this.
    EXPECT_EQ(ReadFile("KEPC.NEW"), existing ? "EARLIER BYTES" : "") << existing;
    EXPECT_EQ(FileExists("KEPC.NEW"), existing);
    RunEnd end = EndOf([&] { commit.Commit("NEW\r\n"); });
    EXPECT_EQ(end.kind, end::EndKind::kNormal) << end.error.Number() << " " << end.location;
    EXPECT_EQ(ReadFile("KEPC.NEW"), "NEW\r\n") << existing;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << existing;
    // The temporary is hidden while it is written, so this catches a commit that lets the
    // attribute travel with the file. A missing file fails here too, since GetFileAttributesW then
    // returns a value with every bit set.
    DWORD attributes = ::GetFileAttributesW(L"KEPC.NEW");
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u) << existing;
  }
}

TEST(WindowsFileCommitTest, TheTemporaryFileIsHiddenBesideTheOutputUntilTheCommit) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  WindowsFileCommit commit;
  // The output lies in a subdirectory so that the test can tell "beside the output" from "in the
  // current directory". A rename within one directory also stays on one volume.
  commit.Create("sub\\KEPC.NEW");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("sub")) {
    names.push_back(entry.path().filename().string());
    DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  // Has to be an ASSERT: the lines below dereference begin(), which an empty vector does not
  // allow.
  ASSERT_EQ(names.size(), 1u);
  // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
  EXPECT_EQ(names.begin()->rfind(".KEPC.NEW.", 0), 0u) << *names.begin();
  // The last six characters vary, so the length is checked in place of the name: 10 for
  // ".KEPC.NEW." and 6 more make 16.
  EXPECT_EQ(names.begin()->size(), std::string(".KEPC.NEW.XXXXXX").size());
  commit.Commit("NEW");
  EXPECT_EQ(ReadFile("sub/KEPC.NEW"), "NEW");
}

TEST(WindowsFileCommitTest, EveryEndButTheCommitLeavesTheEarlierFileAndNoTemporary) {
  struct Case {
    const char* what;
    bool existing;
    bool discard;  // Discard; otherwise the object goes away uncommitted
  };
  for (const Case& c :
       {Case{"discarded, new name", false, true}, Case{"discarded, existing", true, true},
        Case{"destroyed, existing", true, false}}) {
    TempDir dir;
    if (c.existing) WriteFile("KEPC.NEW", "EARLIER");
    {
      // The inner block ends the object's life before the directory is listed, which is what makes
      // the "destroyed" case run its destructor in time. In the discarded cases the destructor
      // runs after Discard and must find nothing more to undo.
      WindowsFileCommit commit;
      commit.Create("KEPC.NEW");
      if (c.discard) commit.Discard();
    }
    EXPECT_EQ(DirectoryNames(),
              c.existing ? std::vector<std::string>{"KEPC.NEW"} : std::vector<std::string>{})
        << c.what;
    if (c.existing) {
      EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER") << c.what;
    }
  }
}

// A write call that stores a few bytes, then fails with `error`.
WriteCall WriteFailingWith(DWORD error) {
  // The counter is part of the lambda's own state, hence mutable, so each call of WriteFailingWith
  // yields a sequence that starts at 0.
  return [error, calls = 0](HANDLE file, const void* bytes, DWORD count, DWORD* written) mutable {
    // A first call for the 25 bytes "NEW BYTES THAT DO NOT FIT" stores "NEW " and reports 4
    // written with success, so the commit has to ask again for the rest and meets the error then.
    // Text of four bytes or fewer would be stored whole and the failure would not show.
    if (++calls == 1) return ::WriteFile(file, bytes, count < 4 ? count : 4, written, nullptr);
    ::SetLastError(error);
    return FALSE;
  };
}

// Fails without flushing. The error is set right before the return because the caller learns it
// from GetLastError, which any system call in between could overwrite.
FlushCall FlushFailingWith(DWORD error) {
  return [error](HANDLE) {
    ::SetLastError(error);
    return FALSE;
  };
}

TEST(WindowsFileCommitTest, AFailedWriteOrFlushIsReportedWithTheEarlierFileKept) {
  struct Case {
    const char* what;
    // Each case names one replaced call; the other members keep their default initialisers, so the
    // steps before the failing one do their real work.
    CommitCalls calls;
    // What the run reports, which need not be the system's number: ERROR_DISK_FULL is 112 and
    // ERROR_HANDLE_DISK_FULL 39, both turned into 101, while ERROR_WRITE_FAULT is 29 and stays so.
    int reported;
  };
  // Both of the system's numbers for a full disk are 101, as on POSIX.
  for (const Case& c :
       {Case{"disk full", {.write = WriteFailingWith(ERROR_DISK_FULL)}, 101},
        Case{"handle disk full", {.write = WriteFailingWith(ERROR_HANDLE_DISK_FULL)}, 101},
        Case{"write fault", {.write = WriteFailingWith(ERROR_WRITE_FAULT)}, 29},
        Case{"flush fault", {.flush = FlushFailingWith(ERROR_WRITE_FAULT)}, 29},
        Case{"flush disk full", {.flush = FlushFailingWith(ERROR_DISK_FULL)}, 101}}) {
    TempDir dir;
    WriteFile("KEPC.NEW", "EARLIER");
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW", c.calls);
    RunEnd end = EndOf([&] { commit.Commit("NEW BYTES THAT DO NOT FIT"); });
    EXPECT_EQ(end.kind, end::EndKind::kIoError) << c.what;
    EXPECT_EQ(end.error.Number(), c.reported) << c.what;
    // A failed flush is expected under "write" as well, so the location does not tell the two
    // apart.
    EXPECT_EQ(end.location, "write KEPC.NEW") << c.what;
    EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER") << c.what;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << c.what;
  }
}

// A replace that fails as ReplaceFileW can: the replaced file moved to the
// backup name and the replacement left under its own (1177, and 1176 as
// it ends without a backup name), or nothing moved at all.
ReplaceCall ReplaceFailingWith(DWORD error, bool moves_replaced) {
  // Captures by value, since the lambda is called long after the parameters of this function are
  // gone.
  return [=](const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
    // The move comes before SetLastError because it may set the last error itself, and the commit
    // must see the replace's number.
    if (moves_replaced) ::MoveFileExW(replaced, backup, 0);
    ::SetLastError(error);
    return FALSE;
  };
}

TEST(WindowsFileCommitTest, AReplaceThatFailsHalfwayPutsTheReplacedFileBack) {
  struct Case {
    DWORD error;
    bool moves_replaced;
  };
  // The third case gives the same error as the first with nothing moved. The error number alone
  // therefore does not say where the earlier file is, and the recovery has to cope with a backup
  // name that does not exist.
  for (const Case& c :
       {Case{ERROR_UNABLE_TO_MOVE_REPLACEMENT, true},
        Case{ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true},
        Case{ERROR_UNABLE_TO_MOVE_REPLACEMENT, false}, Case{ERROR_WRITE_PROTECT, false}}) {
    TempDir dir;
    WriteFile("KEPC.NEW", "EARLIER");
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW", {.replace = ReplaceFailingWith(c.error, c.moves_replaced)});
    RunEnd end = EndOf([&] { commit.Commit("NEW"); });
    EXPECT_EQ(end.kind, end::EndKind::kIoError) << c.error;
    // The report carries the number of the replace that failed, even in the cases where a
    // successful move back followed it.
    EXPECT_EQ(end.error.Number(), static_cast<int>(c.error));
    EXPECT_EQ(end.location, "rename KEPC.NEW");
    EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER") << c.error;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << c.error;
  }
}

// A replace that moved the earlier file to the backup name, which then
// cannot be moved back (another program holds it open): the report names
// where the earlier file stands, and it stays there.
TEST(WindowsFileCommitTest, AnEarlierFileThatCannotBePutBackIsNamedInTheReport) {
  TempDir dir;
  WriteFile("KEPC.NEW", "EARLIER");
  // Filled in by the lambda, which captures it by reference, so that the test can close the handle
  // after the commit has given up.
  HANDLE held = INVALID_HANDLE_VALUE;
  ReplaceCall strands = [&](const wchar_t* replaced, const wchar_t*, const wchar_t* backup) {
    ::MoveFileExW(replaced, backup, 0);
    // Opened without FILE_SHARE_DELETE: as long as this handle is open, Windows refuses to rename
    // the backup, which is what makes the restoring fail.
    held = ::CreateFileW(backup, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
  };
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW", {.replace = strands});
  RunEnd end = EndOf([&] { commit.Commit("NEW"); });
  // Checked first because everything below rests on the backup having been moved and held;
  // otherwise the restoring would have had nothing in its way.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ::CloseHandle(held);
  EXPECT_EQ(end.kind, end::EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), static_cast<int>(ERROR_UNABLE_TO_MOVE_REPLACEMENT));
  // Two errors travel in one RunEnd: the replace's in error and the failed restoring's in
  // undo_error. An optional without a value must not be read further, hence the ASSERT.
  ASSERT_TRUE(end.undo_error.has_value());
  EXPECT_TRUE(end.undo_location.starts_with("restore KEPC.NEW from ")) << end.undo_location;
  std::vector<std::string> names = DirectoryNames();
  // One name means that the temporary with the new bytes was removed although the restoring
  // failed; the file left is the backup, as its content below confirms.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with(".KEPC.NEW.")) << names[0];
  EXPECT_EQ(ReadFile(names[0]), "EARLIER");
}

TEST(WindowsFileCommitTest, AReplaceRefusedForAWhileByAnotherProgramsOpenIsTriedAgain) {
  TempDir dir;
  WriteFile("KEPC.NEW", "EARLIER");
  int refusals = 0;
  ReplaceCall refused_twice = [&](const wchar_t* replaced, const wchar_t* replacement,
                                  const wchar_t* backup) {
    // Calls 1 and 2 are refused and call 3 reaches the real ReplaceFileW, so the commit has to
    // make at least three attempts on a sharing violation.
    if (++refusals <= 2) {
      ::SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    return ::ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr);
  };
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW", {.replace = refused_twice});
  // Not wrapped in EndOf: a commit that gave up would throw, and the exception itself fails the
  // test.
  commit.Commit("NEW");
  EXPECT_EQ(ReadFile("KEPC.NEW"), "NEW");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"});
}

// Whether the target exists can change after Create looked at it, so Commit cannot rely on what
// was true then. Replacing needs a target that is there, and a plain move must cope with one that
// has appeared.
TEST(WindowsFileCommitTest, AFileRemovedOrMadeBetweenTheMakingAndTheCommitGetsTheNewFile) {
  for (bool existed : {true, false}) {
    TempDir dir;
    if (existed) WriteFile("KEPC.NEW", "EARLIER");
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW");
    if (existed) {
      // The delete succeeding also shows that Create keeps no handle on the earlier file that
      // would deny others its removal.
      ASSERT_TRUE(::DeleteFileW(L"KEPC.NEW"));
    } else {
      WriteFile("KEPC.NEW", "MADE MEANWHILE");
    }
    commit.Commit("NEW");
    EXPECT_EQ(ReadFile("KEPC.NEW"), "NEW") << existed;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << existed;
  }
}

// An observer that ends the run once `requested`, as the console does for a
// Ctrl-C.
class BreakObserver final : public text::WaitObserver {
 public:
  void BeforeWait() override {}
  // The flag has no effect until the code that waits calls this after a wait; the exception then
  // leaves from inside the commit, which must still clean up.
  void AfterWait() override {
    if (requested) throw RunEnd::Break();
  }
  bool requested = false;
};

TEST(WindowsFileCommitTest, ACtrlCDuringTheWritesStopsTheReplace) {
  TempDir dir;
  WriteFile("KEPC.NEW", "EARLIER");
  // Declared before the commit, which is given its address, so that it outlives the commit.
  BreakObserver observer;
  WriteCall break_during = [&](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    observer.requested = true;  // the key came while the bytes were stored
    // The write succeeds in full, so the break alone can stop the commit here, and no I/O error
    // can be taken for it.
    return ::WriteFile(file, bytes, count, written, nullptr);
  };
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW", {.write = break_during}, &observer);
  RunEnd end = EndOf([&] { commit.Commit("NEW"); });
  // A break keeps its own kind and does not turn into an I/O error, though it surfaced in the
  // middle of writing a file.
  EXPECT_EQ(end.kind, end::EndKind::kBreak);
  EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"});
}

// The console window closed while the bytes were stored: the control
// handler, on a thread of its own, cancels the write, and the run ends by
// itself through the console as a termination (143).
TEST(WindowsFileCommitTest, AConsoleClosedDuringTheWriteEndsTheRunWithNoTemporaryFileLeft) {
  TempDir dir;
  WriteFile("KEPC.NEW", "EARLIER");
  HANDLE keys_read, keys_written;
  // The terminal needs an input handle; a pipe to which nothing is written supplies no keys, so
  // the end cannot come from the input.
  ASSERT_TRUE(::CreatePipe(&keys_read, &keys_written, nullptr, 0));
  console::StreamTerminal terminal(StreamDeviceOf(keys_read, ::GetStdHandle(STD_OUTPUT_HANDLE)),
                                   "\r\n");
  console::Console console(terminal);
  InstallControlHandler();
  RemoveControlHandler();  // the flags cleared, no handler that waits for ever
  // Lives outside the lambda because the thread must be joined after the commit returns;
  // destroying a std::thread that is still joinable terminates the program.
  std::thread handler;
  WriteCall closed_during = [&](HANDLE, const void*, DWORD, DWORD*) {
    // The loop that follows holds the write back until the request is visible. Were
    // ERROR_OPERATION_ABORTED returned earlier, the commit could find no pending end and report a
    // plain write error.
    handler = std::thread([] { TakeControlEvent(CTRL_CLOSE_EVENT); });
    while (PendingControlEnd().kind == EndRequest::Kind::kNone) ::Sleep(1);
    ::SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  };
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW", {.write = closed_during}, &console);
  RunEnd end = EndOf([&] { commit.Commit("NEW"); });
  handler.join();
  EXPECT_EQ(end.kind, end::EndKind::kSignal);
  // 143 is 128 + 15, the status a shell gives for a process ended by SIGTERM.
  EXPECT_EQ(end.ExitStatus(), 143);
  EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER");
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"});
  // Installing clears the request that this test raised, and removing takes the handler out again,
  // so later tests do not find a pending end.
  InstallControlHandler();
  RemoveControlHandler();
  ::CloseHandle(keys_read);
  ::CloseHandle(keys_written);
}

TEST(WindowsFileCommitTest, ANameThatCannotBeWrittenIsRefusedAtTheMakingWithTheSystemsNumber) {
  TempDir dir;
  WriteFile("readonly.dat", "KEPT");
  ::SetFileAttributesW(L"readonly.dat", FILE_ATTRIBUTE_READONLY);
  WriteFile("held.dat", "HELD");
  // Shares reading alone, so opening the file to write fails while this handle lives.
  HANDLE held =
      ::CreateFileW(L"held.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Held open for reading and writing by others, but not for a rename over
  // it: the replace at the commit would fail.
  WriteFile("shared.dat", "SHARED");
  HANDLE shared = ::CreateFileW(L"shared.dat", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  std::filesystem::create_directory("folder");
  struct Case {
    const char* name;
    int error;
  };
  for (const Case& c :
       {Case{"missing\\KEPC.NEW", ERROR_PATH_NOT_FOUND}, Case{"readonly.dat", ERROR_ACCESS_DENIED},
        Case{"held.dat", ERROR_SHARING_VIOLATION}, Case{"shared.dat", ERROR_SHARING_VIOLATION},
        Case{"folder", end::kIsDirectoryError}}) {
    // A commit of its own for each name, so that a refused Create leaves no state to the next
    // case.
    WindowsFileCommit commit;
    RunEnd end = EndOf([&] { commit.Create(c.name); });
    EXPECT_EQ(end.kind, end::EndKind::kIoError) << c.name;
    // The numbers are the system's own except for the folder, which has a constant of the
    // program's, since Windows does not report a directory in one distinct way.
    EXPECT_EQ(end.error.Number(), c.error) << c.name;
    EXPECT_EQ(end.location, std::string("create ") + c.name);
  }
  ::CloseHandle(held);
  ::CloseHandle(shared);
  EXPECT_EQ(ReadFile("readonly.dat"), "KEPT");
  EXPECT_EQ(ReadFile("held.dat"), "HELD");
  EXPECT_EQ(ReadFile("shared.dat"), "SHARED");
  // The exact list shows that no refused Create left a temporary behind and that the directory
  // "missing" was not made on the way.
  EXPECT_EQ(DirectoryNames(),
            (std::vector<std::string>{"folder", "held.dat", "readonly.dat", "shared.dat"}));
}

TEST(WindowsFileCommitTest, ADeviceIsWrittenDirectlyAndItsFailingCloseIsReported) {
  TempDir dir;
  WindowsFileCommit commit;
  // A device cannot be replaced by a rename, so no temporary is made for it; the empty listing
  // after the commit shows that. The same object is used again below, so a finished commit must
  // allow another Create.
  commit.Create("NUL");
  commit.Commit("LINES\r\n");
  EXPECT_TRUE(DirectoryNames().empty());
  // Closes the real handle before it reports failure, because the commit will not close it a
  // second time by other means and the handle would leak.
  CloseCall failing_close = [](HANDLE file) {
    ::CloseHandle(file);
    ::SetLastError(ERROR_WRITE_FAULT);  // a device that took the bytes and then failed
    return FALSE;
  };
  commit.Create("NUL", {.close = failing_close});
  RunEnd end = EndOf([&] { commit.Commit("LINES\r\n"); });
  EXPECT_EQ(end.kind, end::EndKind::kIoError);
  EXPECT_EQ(end.error.Number(), static_cast<int>(ERROR_WRITE_FAULT));
  EXPECT_EQ(end.location, "close NUL");
}

// A named pipe's server with one instance, as a small program makes it: it
// takes one client at a time and keeps what each connection wrote, until a
// connection writes "END".
class PipeServer {
 public:
  explicit PipeServer(const std::wstring& name) : name_(name) {
    // One instance is the point: while a client is connected, another open gets ERROR_PIPE_BUSY.
    // The pipe is made before the thread starts, so Serve has a handle and a client can find the
    // name as soon as the constructor returns.
    pipe_ = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                               4096, 0, nullptr);
    // Started in the body, not in the initialiser list: connections_ is declared after thread_ and
    // would not be constructed yet when Serve reads it.
    thread_ = std::thread([this] { Serve(); });
  }
  ~PipeServer() { Finish(); }
  // The thread holds this object's address, so a copy would share neither the thread nor its
  // results.
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Ends the server with a connection of its own; what each connection
  // before it wrote.
  std::vector<std::string> Finish() {
    // After the first call the thread is joined and the list is final. The destructor relies on
    // this when a test has already called Finish.
    if (!thread_.joinable()) return connections_;
    HANDLE client = Connect();
    DWORD written;
    ::WriteFile(client, "END", 3, &written, nullptr);
    ::CloseHandle(client);
    // connections_ has no lock: the serving thread has it to itself until this join, and it is
    // read here after it.
    thread_.join();
    ::CloseHandle(pipe_);
    // Drops the "END" that this function sent, leaving what the clients before it wrote.
    connections_.pop_back();
    return connections_;
  }

 private:
  HANDLE Connect() {
    for (;;) {
      HANDLE client =
          ::CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      // Busy is the one failure worth another try. The loop is needed because a free instance can
      // be taken again between the wait's return and the next open.
      if (client != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY) return client;
      ::WaitNamedPipeW(name_.c_str(), 5000);
    }
  }

  void Serve() {
    // The empty check comes first because back() on an empty vector is undefined.
    while (connections_.empty() || connections_.back() != "END") {
      // A client may have come, or come and gone, before the call.
      if (!::ConnectNamedPipe(pipe_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED &&
          ::GetLastError() != ERROR_NO_DATA) {
        return;
      }
      std::string bytes;
      char buffer[4096];
      DWORD count;
      // Ends when the client closes its end, which makes ReadFile fail with a broken pipe.
      while (::ReadFile(pipe_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        bytes.append(buffer, count);
      }
      // A connection that wrote nothing is kept as an empty string, so a mere open of the pipe
      // leaves a trace that the test can see.
      connections_.push_back(bytes);
      ::DisconnectNamedPipe(pipe_);
    }
  }

  std::wstring name_;
  HANDLE pipe_;
  std::thread thread_;
  std::vector<std::string> connections_;
};

TEST(WindowsFileSystemTest, ANamedPipeAsTheOutputIsOpenedOnceForItsBytes) {
  TempDir dir;
  // The process ID keeps two test programs running at once from meeting on the same pipe name.
  std::string name = "\\\\.\\pipe\\solvarra-test-" + std::to_string(::GetCurrentProcessId());
  PipeServer server(WideName(name));
  WindowsFileSystem files;
  // What the run asks of the output's name before its file is made.
  EXPECT_EQ(files.IdentityOf(name), std::nullopt);
  std::unique_ptr<run::FileCommit> commit = files.CreateForWriting(name, nullptr);
  EXPECT_EQ(files.IdentityOf(name), std::nullopt);
  commit->Commit("LINES\r\n");
  // Exactly one entry proves that neither IdentityOf call opened the pipe: an open without bytes
  // would have added "" to the list.
  EXPECT_EQ(server.Finish(), std::vector<std::string>{"LINES\r\n"});
  EXPECT_TRUE(DirectoryNames().empty());
  // Without a server the name is refused at the making.
  RunEnd end = EndOf([&] { files.CreateForWriting(name, nullptr); });
  EXPECT_EQ(end.error.Number(), static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(end.location, "create " + name);
}

TEST(WindowsFileCommitTest, NamesOutsideAsciiAndPathsWithDrivesAndBackslashesAreTheFilesTheyName) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  // CP437: 0x8E is Ä, 0x99 Ö, 0x9A Ü, 0x82 é.
  std::string absolute =
      Cp437Text(std::filesystem::absolute("sub").wstring()) + "\\\x8E\x99\x9A\x82.dat";
  // Makes sure that the path really has the drive form which the test means to cover.
  ASSERT_EQ(absolute[1], ':');  // a drive letter
  WindowsFileCommit commit;
  commit.Create(absolute);
  commit.Commit("NEW");
  // Read back through the wide name, so that a wrong conversion cannot cancel itself out by being
  // used for both writing and reading.
  EXPECT_EQ(ReadWide(L"sub\\\u00C4\u00D6\u00DC\u00E9.dat"), "NEW");
}

TEST(WindowsFileSystemTest, OpensFilesAndTellsTheirIdentityWhateverTheCaseOfTheName) {
  TempDir dir;
  WriteFile("Old.Dat", "SLOTS");
  WindowsFileSystem files;
  run::OpenedFile opened = files.OpenForReading("OLD.DAT", nullptr);
  ASSERT_NE(opened.source, nullptr);
  EXPECT_FALSE(opened.source->MayWait());
  EXPECT_TRUE(opened.source->BytesWaiting());
  char buffer[16];
  text::ReadResult got = opened.source->Read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got.count), "SLOTS");
  EXPECT_EQ(opened.source->Read(buffer, sizeof buffer).count, 0u);
  // Without a value here the comparisons below could pass on two empty optionals.
  ASSERT_TRUE(opened.source->Identity().has_value());
  EXPECT_EQ(files.IdentityOf("old.dat"), opened.source->Identity());
  EXPECT_EQ(files.IdentityOf(".\\OLD.dat"), opened.source->Identity());
  WriteFile("other.dat", "OTHER");
  EXPECT_NE(files.IdentityOf("other.dat"), opened.source->Identity());
  EXPECT_FALSE(files.IdentityOf("missing.dat").has_value());
}

TEST(WindowsFileSystemTest, WhatDoesNotOpenSaysWhy) {
  TempDir dir;
  std::filesystem::create_directory("folder");
  WindowsFileSystem files;
  struct Case {
    const char* name;
    int error;
  };
  for (const Case& c :
       {Case{"missing.dat", ERROR_FILE_NOT_FOUND}, Case{"nowhere\\qthc.dat", ERROR_PATH_NOT_FOUND},
        Case{"folder", end::kIsDirectoryError}}) {
    run::OpenedFile opened = files.OpenForReading(c.name, nullptr);
    EXPECT_EQ(opened.source, nullptr) << c.name;
    // The source is null on failure and the reason travels beside it; unlike Create,
    // OpenForReading reports what it met without throwing.
    EXPECT_EQ(opened.error.Number(), c.error) << c.name;
    EXPECT_FALSE(opened.lacks_resources) << c.name;
  }
}

TEST(WindowsFileSystemTest, APipeIsReadAsItComesAndItsWritersEndIsTheEnd) {
  HANDLE reader, writer;
  ASSERT_TRUE(::CreatePipe(&reader, &writer, nullptr, 0));
  HandleSource source(reader, true);
  EXPECT_TRUE(source.MayWait());
  EXPECT_FALSE(source.BytesWaiting());
  DWORD written;
  ::WriteFile(writer, "SETS", 4, &written, nullptr);
  EXPECT_TRUE(source.BytesWaiting());
  char buffer[8];
  // Four bytes come back for a buffer of eight: a read returns what is there and does not wait for
  // the buffer to fill.
  EXPECT_EQ(source.Read(buffer, sizeof buffer).count, 4u);
  ::CloseHandle(writer);
  text::ReadResult end = source.Read(buffer, sizeof buffer);
  EXPECT_EQ(end.count, 0u);
  // Windows signals the closed writer as a broken pipe error; the source must turn that into a
  // plain end of input.
  EXPECT_FALSE(end.error.has_value());
  EXPECT_FALSE(source.Identity().has_value());
}

// A file whose identity the system told only in part (its index, no
// volume) or not at all may be any file that does not rule it out.
TEST(WindowsFileIdentityTest, AnUncertainIdentityMayBeEveryFileItDoesNotRuleOut) {
  text::FileKey known{7, 42}, other_volume{8, 42}, other_index{7, 43};
  text::FileKey index_only{kUnknownVolume, 42}, nothing{kUnknownVolume, kUnknownIndex};
  struct Case {
    text::FileKey a, b;
    bool may_be_same;
  };
  for (const Case& c : {Case{known, known, true}, Case{known, other_volume, false},
                        Case{known, other_index, false}, Case{index_only, known, true},
                        Case{index_only, other_volume, true}, Case{other_index, index_only, false},
                        Case{nothing, known, true}, Case{other_index, nothing, true}}) {
    // The relation is not transitive: index_only may be known and may be other_volume, yet those
    // two differ. An index of 43 against 42 rules a match out even with the volume unknown.
    EXPECT_EQ(MayBeSameFile(c.a, c.b), c.may_be_same)
        << c.a.volume << ":" << c.a.number << " " << c.b.volume << ":" << c.b.number;
  }
}

}  // namespace
}  // namespace solvarra::platform
