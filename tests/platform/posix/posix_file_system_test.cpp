// The POSIX file system's files as the text reader reads them: what opens
// and what does not, the waits of pipes and FIFOs, the identity behind a
// file's names, and the shared lock that keeps writers out.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "end/run_end.h"
#include "support/counting_observer.h"
#include "text/text_file.h"

namespace solvarra::text {
namespace {

using testing::CountingObserver;

// Opens a file to read as the run does; null with `error` set when it does
// not open.
std::unique_ptr<TextReader> OpenReader(const std::string& name, int& error,
                                       WaitObserver* observer = nullptr) {
  run::OpenedFile opened = platform::PosixFileSystem().OpenForReading(name, observer);
  error = opened.error.Number();
  if (!opened.source) return nullptr;
  return std::make_unique<TextReader>(std::move(opened.source), name, observer);
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/solvarra-text-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A file larger than the reader's buffer is read whole, by reads of the
// buffer's size; a missing one does not open, with the system's number.
TEST(PosixFileSystemTest, ReadsAFileLargerThanTheReadersBufferAndReportsAMissingOne) {
  TempDir dir;
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  WriteFileBytes(dir.File("big"), content);
  int error = 0;
  auto reader = OpenReader(dir.File("big"), error);
  ASSERT_NE(reader, nullptr);
  int count = 0;
  while (!reader->AtEnd()) {
    ASSERT_EQ(reader->ReadLine(), "line " + std::to_string(count));
    ++count;
  }
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(OpenReader(dir.File("missing"), error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(PosixFileSystemTest, TellsOfAWaitBeforeReadingAPipeThatHasNoBytesYet) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "one\r\ntwo", 8), 8);
  ASSERT_EQ(::dup2(ends[0], 100), 100);
  CountingObserver observer;
  observer.waits_let_through = 1;  // the open: a pipe may wait for its writer
  {
    int error = 0;
    auto reader = OpenReader("/dev/fd/100", error, &observer);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(observer.before, 1);
    EXPECT_EQ(reader->ReadLine(), "one");  // the bytes were there: no wait
    EXPECT_EQ(observer.before, 1);
    EXPECT_EQ(observer.after, 1);
    // "two" has no line end yet; the writer stays silent.
    EXPECT_THROW(reader->ReadLine(), end::RunEnd);
    EXPECT_EQ(observer.before, 2);
  }
  ::close(100);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(PosixFileSystemTest, ARegularFileNeverWaitsAndADirectoryDoesNotOpen) {
  TempDir dir;
  ::mkdir(dir.File("folder").c_str(), 0755);
  int error = 0;
  EXPECT_EQ(OpenReader(dir.File("folder"), error), nullptr);
  EXPECT_EQ(error, end::kIsDirectoryError);
  std::ofstream(dir.File("file")) << "a\r\n";
  CountingObserver observer;
  auto reader = OpenReader(dir.File("file"), error, &observer);
  EXPECT_EQ(reader->ReadLine(), "a");
  EXPECT_EQ(reader->ReadLine(), "");
  EXPECT_EQ(observer.before, 0);
  EXPECT_GE(observer.after, 1);
}

// The open of a FIFO without a writer waits: the observer hears of it first.
// Should the reader not tell it, a helper opens the FIFO's other end once
// the reader waits, so that the test fails instead of hanging.
TEST(PosixFileSystemTest, TellsOfAWaitBeforeOpeningAFifo) {
  TempDir dir;
  std::string fifo = dir.File("in.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<bool> done = false;
  std::thread unblocker([&] {
    while (!done) {
      // Succeeds only while a reader waits in its open.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  CountingObserver observer;
  int error = 0;
  EXPECT_THROW(OpenReader(fifo, error, &observer), end::RunEnd);
  EXPECT_EQ(observer.before, 1);
  done = true;
  unblocker.join();
}

// A terminal holds the user's keys: read as a file, it would take them and
// wait for more, unseen.
TEST(PosixFileSystemTest, ATerminalDoesNotOpen) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int error = 0;
  EXPECT_EQ(OpenReader(::ptsname(master), error), nullptr);
  EXPECT_EQ(error, end::kIsTerminalError);
  ::close(master);
}

TEST(PosixFileSystemTest, TheIdentityIsTheFileWhateverNameLeadsThere) {
  TempDir dir;
  WriteFileBytes(dir.File("file"), "a\r\n");
  WriteFileBytes(dir.File("other"), "a\r\n");
  ASSERT_EQ(::symlink("file", dir.File("symbolic").c_str()), 0);
  ASSERT_EQ(::link(dir.File("file").c_str(), dir.File("hard").c_str()), 0);
  int error = 0;
  auto reader = OpenReader(dir.File("file"), error);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->Identity());
  for (const char* name : {"file", "symbolic", "hard"}) {
    EXPECT_EQ(platform::PosixFileSystem().IdentityOf(dir.File(name)), reader->Identity()) << name;
  }
  EXPECT_NE(platform::PosixFileSystem().IdentityOf(dir.File("other")), reader->Identity());
  EXPECT_EQ(platform::PosixFileSystem().IdentityOf(dir.File("missing")), std::nullopt);
  EXPECT_EQ(
      std::make_unique<TextReader>(platform::PosixFileSystem().StandardInput(), "standard input")
          ->Identity(),
      platform::PosixFileSystem().IdentityOf("/dev/stdin"));
}

// The reader's shared lock keeps a writer's exclusive lock out until the
// reader closes; a writer's lock is waited for, and the observer hears of
// the wait first.
TEST(PosixFileSystemTest, KeepWritersOutSharesTheFileAndWaitsForAWriter) {
  TempDir dir;
  std::string name = dir.File("KEPC.DAT");
  WriteFileBytes(name, "a\r\n");
  auto try_lock = [&](int operation) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    bool locked = ::flock(fd, operation | LOCK_NB) == 0;
    ::close(fd);
    return locked;
  };
  CountingObserver observer;
  int error = 0;
  auto reader = OpenReader(name, error, &observer);
  ASSERT_NE(reader, nullptr);
  reader->KeepWritersOut();
  EXPECT_EQ(observer.before, 0);
  EXPECT_TRUE(try_lock(LOCK_SH));
  EXPECT_FALSE(try_lock(LOCK_EX));
  EXPECT_EQ(reader->ReadLine(), "a");
  // The lock goes at Close even when the descriptor outlives it (a close
  // that failed, a copy of it elsewhere): this process's own writer may
  // lock the file next.
  int copy = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    if (std::filesystem::read_symlink(entry.path(), failed) == name) {
      copy = ::dup(std::stoi(entry.path().filename().string()));
    }
  }
  ASSERT_GE(copy, 0);
  reader->Close();
  EXPECT_TRUE(try_lock(LOCK_EX));
  ::close(copy);

  int writer = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  // Should the reader wait unannounced, the writer lets go once it does.
  std::string wait_channel = "/proc/self/task/" + std::to_string(::gettid()) + "/wchan";
  std::atomic<bool> done = false;
  std::thread unblocker([&] {
    for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
      std::ifstream in(wait_channel);
      std::string channel;
      in >> channel;
      if (channel.find("lock") != std::string::npos) {
        ::flock(writer, LOCK_UN);
        return;
      }
    }
  });
  auto waiting = OpenReader(name, error, &observer);
  EXPECT_THROW(waiting->KeepWritersOut(), end::RunEnd);  // the observer ends the wait
  EXPECT_EQ(observer.before, 1);
  done = true;
  unblocker.join();
  ::close(writer);
}

}  // namespace
}  // namespace solvarra::text
