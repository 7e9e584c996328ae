// Whole runs in-process on the Windows file system, with scripted keys: the
// cases the other layers' tests do not reach there (names outside ASCII, an
// update in place, a full disk in the middle of a run, a process that ends
// without a word).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "child_process.h"
#include "end/run_end.h"
#include "platform/windows/file_commit.h"
#include "platform/windows/names.h"
#include "platform/windows/system_errors.h"
#include "support/disk_session.h"
#include "support/keplerian_records.h"
#include "support/screen_text.h"

namespace solvarra::platform {
namespace {

using end::EndKind;
using end::RunEnd;
using testing::DiskSession;
using testing::NasaSet;
using testing::OldFile;
using testing::ReadFile;
using testing::ReadWide;
using testing::RowTrimmed;
using testing::WriteFile;

std::set<std::wstring> DirectoryNames() {
  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().wstring());
  }
  return names;
}

void WriteWide(const std::wstring& name, const std::string& bytes) {
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

std::string ElementFile() {
  return testing::CrLf(testing::Join({NasaSet("SAT3", "10003"), NasaSet("SAT5", "10005")}));
}

TEST(WindowsSessionTest, TypedNamesOutsideAsciiOpenTheFilesOfThoseNamesAndShowInTheHeader) {
  DiskSession session;
  // ÄÖÜ.txt and é.new, typed as the CP437 characters the screen echoes.
  WriteWide(L"\u00C4\u00D6\u00DC.txt", ElementFile());
  RunEnd end = session.Run({}, "\x8E\x99\x9A.txt\r\x82.new\r\r\rUN");
  ASSERT_EQ(end.kind, EndKind::kNormal) << end.error.Number() << " " << end.location;
  EXPECT_EQ(testing::SplitCrLf(ReadWide(L"\u00E9.new")).size(), 15u * 17u);
  EXPECT_EQ(RowTrimmed(session.screen(), 2), "                   Input file = \x8E\x99\x9A.txt");
  EXPECT_EQ(RowTrimmed(session.screen(), 3), "                   Output file = \x82.new");
}

TEST(WindowsSessionTest, AnInPlaceUpdateReplacesTheOldFileAndLeavesNothingElse) {
  DiskSession session;
  WriteFile("elements.txt", ElementFile());
  RunEnd end = session.Run({"elements.txt", "KEPC.DAT", "kepc.dat"}, "\rUN");
  ASSERT_EQ(end.kind, EndKind::kNormal) << end.error.Number() << " " << end.location;
  std::string written = ReadFile("KEPC.DAT");
  EXPECT_NE(written, OldFile());
  EXPECT_EQ(testing::SplitCrLf(written).size(), 15u * 17u);
  EXPECT_EQ(DirectoryNames(), (std::set<std::wstring>{L"KEPC.DAT", L"elements.txt", L"qthc.dat"}));
}

TEST(WindowsSessionTest, TheOutputIsNeverTheInputUnderAnotherCaseOrPath) {
  DiskSession session;
  WriteFile("elements.txt", ElementFile());
  std::string absolute = Cp437Text(std::filesystem::absolute("ELEMENTS.TXT").wstring());
  RunEnd end = session.Run({"elements.txt", absolute}, "KEPC.NEW\r\r\rQ");
  EXPECT_EQ(end.kind, EndKind::kQuit);
  // Refused, and asked for again: the name typed then is the output.
  EXPECT_EQ(session.state().output_file_name, "KEPC.NEW");
  EXPECT_EQ(ReadFile("elements.txt"), ElementFile());
}

TEST(WindowsSessionTest, AFullDiskEndsTheRunWith101AndTheEarlierFileKept) {
  DiskSession session;
  WriteFile("elements.txt", ElementFile());
  WriteFile("KEPC.NEW", "EARLIER");
  session.write_call = [](HANDLE, const void*, DWORD, DWORD*) {
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
  };
  RunEnd end = session.RunWithFiles("UN");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.ExitStatus(), 101);
  EXPECT_EQ(end::IoErrorReport(end.error, end.location),
            "Runtime error 101 at write KEPC.NEW: No space left on device.\n");
  EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER");
  EXPECT_EQ(DirectoryNames(),
            (std::set<std::wstring>{L"KEPC.DAT", L"KEPC.NEW", L"elements.txt", L"qthc.dat"}));
}

TEST(WindowsSessionTest, TheReportEndsWithTheSystemsReason) {
  EXPECT_EQ(end::IoErrorReport(SystemError(ERROR_SHARING_VIOLATION), "create KEPC.NEW")
                .rfind("Runtime error 032 at create KEPC.NEW: ", 0),
            0u);
  std::string report = end::IoErrorReport(SystemError(ERROR_ACCESS_DENIED), "create KEPC.NEW");
  EXPECT_NE(report.find("ccess"), std::string::npos) << report;  // "Access denied" in Wine's words
  EXPECT_EQ(report.substr(report.size() - 2), ".\n");
  EXPECT_EQ(report.find(".."), std::string::npos) << report;
}

// Ends the process at once, as a crash or a kill would end it, with 99 when
// the output and the temporary file stand beside each other.
[[noreturn]] void EndWithoutAWord() {
  ::TerminateProcess(::GetCurrentProcess(), DirectoryNames().size() == 2 ? 99 : 98);
  std::abort();
}

// Makes the new file beside an earlier one, then ends.
void MakeTheNewFileAndEnd() {
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW");
  EndWithoutAWord();
}
const testing::ChildActionRegistration kMakeTheNewFileAndEnd("make the new file and end",
                                                             MakeTheNewFileAndEnd);

// Ends the process once the commit waits to try a refused replace again.
class EndInTheRetryWait final : public text::WaitObserver {
 public:
  void BeforeWait() override {}
  void AfterWait() override {
    if (++calls_ == 2) EndWithoutAWord();  // the first is before the replace
  }

 private:
  int calls_ = 0;
};

// Commits while another program's open refuses every replace, and ends
// while the replace waits to be tried again.
void EndWhileARefusedReplaceWaits() {
  EndInTheRetryWait observer;
  ReplaceCall refused = [](const wchar_t*, const wchar_t*, const wchar_t*) {
    ::SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  };
  WindowsFileCommit commit;
  commit.Create("KEPC.NEW", {.replace = refused}, &observer);
  commit.Commit("NEW");
  ::TerminateProcess(::GetCurrentProcess(), 97);  // the replace gave up without a wait
}
const testing::ChildActionRegistration kEndWhileARefusedReplaceWaits(
    "end while a refused replace waits", EndWhileARefusedReplaceWaits);

// Runs this program as a child that does `action`; its exit status.
DWORD RunChild(const char* action) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  ::SetEnvironmentVariableA(testing::kChildActionVariable, action);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process);
  ::SetEnvironmentVariableA(testing::kChildActionVariable, nullptr);
  if (!started) return ~DWORD{0};
  ::WaitForSingleObject(process.hProcess, 30000);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return status;
}

TEST(WindowsSessionTest, AProcessThatEndsWithoutAWordLeavesNoTemporaryFile) {
  for (const char* action : {"make the new file and end", "end while a refused replace waits"}) {
    testing::TempDir dir;
    WriteFile("KEPC.NEW", "EARLIER");
    // It ended with the output and the temporary file beside it.
    EXPECT_EQ(RunChild(action), 99u) << action;
    EXPECT_EQ(ReadFile("KEPC.NEW"), "EARLIER") << action;
    EXPECT_EQ(DirectoryNames(), std::set<std::wstring>{L"KEPC.NEW"}) << action;
  }
}

}  // namespace
}  // namespace solvarra::platform
