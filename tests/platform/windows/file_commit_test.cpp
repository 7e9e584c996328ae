#include "platform/windows/file_commit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "end/run_end.h"
#include "platform/windows/handle_source.h"
#include "platform/windows/names.h"
#include "platform/windows/windows_file_system.h"
#include "support/session.h"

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
  try {
    action();
  } catch (const RunEnd& end) {
    return end;
  }
  return RunEnd::Normal();
}

TEST(WindowsFileCommitTest, PutsTheNewFileInPlaceUnderANewOrAnExistingName) {
  for (bool existing : {false, true}) {
    TempDir dir;
    if (existing) WriteFile("KEPC.NEW", "EARLIER BYTES");
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW");
    EXPECT_EQ(ReadFile("KEPC.NEW"), existing ? "EARLIER BYTES" : "") << existing;
    EXPECT_EQ(FileExists("KEPC.NEW"), existing);
    RunEnd end = EndOf([&] { commit.Commit("NEW\r\n"); });
    EXPECT_EQ(end.kind, end::EndKind::kNormal) << end.error.Number() << " " << end.location;
    EXPECT_EQ(ReadFile("KEPC.NEW"), "NEW\r\n") << existing;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << existing;
    DWORD attributes = ::GetFileAttributesW(L"KEPC.NEW");
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u) << existing;
  }
}

TEST(WindowsFileCommitTest, TheTemporaryFileIsHiddenBesideTheOutputUntilTheCommit) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  WindowsFileCommit commit;
  commit.Create("sub\\KEPC.NEW");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("sub")) {
    names.push_back(entry.path().filename().string());
    DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names.begin()->rfind(".KEPC.NEW.", 0), 0u) << *names.begin();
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

TEST(WindowsFileCommitTest, AFailedWriteIsReportedWithTheEarlierFileKept) {
  struct Case {
    DWORD error;
    int reported;
  };
  // Both of the system's numbers for a full disk are 101, as on POSIX.
  for (const Case& c : {Case{ERROR_DISK_FULL, 101}, Case{ERROR_HANDLE_DISK_FULL, 101},
                        Case{ERROR_WRITE_FAULT, 29}}) {
    TempDir dir;
    WriteFile("KEPC.NEW", "EARLIER");
    int calls = 0;
    WriteCall failing = [&](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
      if (++calls == 1) return ::WriteFile(file, bytes, count < 4 ? count : 4, written, nullptr);
      ::SetLastError(c.error);
      return FALSE;
    };
    WindowsFileCommit commit;
    commit.Create("KEPC.NEW", failing);
    RunEnd end = EndOf([&] { commit.Commit("NEW BYTES THAT DO NOT FIT"); });
    EXPECT_EQ(end.kind, end::EndKind::kIoError) << c.error;
    EXPECT_EQ(end.error.Number(), c.reported) << c.error;
    EXPECT_EQ(end.location, "write KEPC.NEW");
    EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER") << c.error;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEPC.NEW"}) << c.error;
  }
}

TEST(WindowsFileCommitTest, ANameThatCannotBeWrittenIsRefusedAtTheMakingWithTheSystemsNumber) {
  TempDir dir;
  WriteFile("readonly.dat", "KEPT");
  ::SetFileAttributesW(L"readonly.dat", FILE_ATTRIBUTE_READONLY);
  WriteFile("held.dat", "HELD");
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
        Case{"folder", ERROR_ACCESS_DENIED}}) {
    WindowsFileCommit commit;
    RunEnd end = EndOf([&] { commit.Create(c.name); });
    EXPECT_EQ(end.kind, end::EndKind::kIoError) << c.name;
    EXPECT_EQ(end.error.Number(), c.error) << c.name;
    EXPECT_EQ(end.location, std::string("create ") + c.name);
  }
  ::CloseHandle(held);
  ::CloseHandle(shared);
  EXPECT_EQ(ReadFile("readonly.dat"), "KEPT");
  EXPECT_EQ(ReadFile("held.dat"), "HELD");
  EXPECT_EQ(ReadFile("shared.dat"), "SHARED");
  EXPECT_EQ(DirectoryNames(),
            (std::vector<std::string>{"folder", "held.dat", "readonly.dat", "shared.dat"}));
}

TEST(WindowsFileCommitTest, ADeviceIsWrittenDirectly) {
  TempDir dir;
  WindowsFileCommit commit;
  commit.Create("NUL");
  commit.Commit("LINES\r\n");
  EXPECT_TRUE(DirectoryNames().empty());
}

TEST(WindowsFileCommitTest, NamesOutsideAsciiAndPathsWithDrivesAndBackslashesAreTheFilesTheyName) {
  TempDir dir;
  std::filesystem::create_directory("sub");
  // CP437: 0x8E is Ä, 0x99 Ö, 0x9A Ü, 0x82 é.
  std::string absolute =
      Cp437Text(std::filesystem::absolute("sub").wstring()) + "\\\x8E\x99\x9A\x82.dat";
  ASSERT_EQ(absolute[1], ':');  // a drive letter
  WindowsFileCommit commit;
  commit.Create(absolute);
  commit.Commit("NEW");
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
        Case{"folder", ERROR_ACCESS_DENIED}}) {
    run::OpenedFile opened = files.OpenForReading(c.name, nullptr);
    EXPECT_EQ(opened.source, nullptr) << c.name;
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
  EXPECT_EQ(source.Read(buffer, sizeof buffer).count, 4u);
  ::CloseHandle(writer);
  text::ReadResult end = source.Read(buffer, sizeof buffer);
  EXPECT_EQ(end.count, 0u);
  EXPECT_FALSE(end.error);
  EXPECT_FALSE(source.Identity().has_value());
}

}  // namespace
}  // namespace solvarra::platform
