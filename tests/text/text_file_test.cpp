#include "text/text_file.h"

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
#include <vector>

#include "end/run_end.h"
#include "platform/posix/posix_file_system.h"

namespace solvarra::text {
namespace {

// Opens a file to read as the run does; null with `error` set when it does
// not open.
std::unique_ptr<TextReader> OpenReader(const std::string& name, int& error,
                                       WaitObserver* observer = nullptr) {
  run::OpenedFile opened = platform::PosixFileSystem().OpenForReading(name, observer);
  error = opened.error.Number();
  if (!opened.source) return nullptr;
  return std::make_unique<TextReader>(std::move(opened.source), name, observer);
}

std::vector<std::string> ReadAll(std::string bytes, std::size_t reads) {
  auto reader = TextReader::FromBytes(std::move(bytes));
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < reads; ++i) lines.push_back(reader->ReadLine().str());
  return lines;
}

TEST(TextReaderTest, LineEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\rb\r", {"a", "b", ""}},
      {"a\nb\n", {"a", "b", ""}},  // a lone line feed ends a line too
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"ab\x1a"
       "cd\r\nef",
       {"ab", "", ""}},  // Ctrl-Z ends the content
      {"", {"", ""}},
      {"last", {"last", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes, c.lines.size()), c.lines);
  }
}

// Other control characters and bytes of 128 and more are ordinary characters
// of the line, whatever their place before the line end.
TEST(TextReaderTest, LineEndsAreFoundAfterEveryLengthOfOrdinaryBytes) {
  const std::string ordinary = "a\tb\x01\xff\xa0\x9f c\x1b~\x7f\x80\x19!";
  std::string long_text;
  while (long_text.size() < 90) long_text += ordinary;
  // A short rest and a long one: a line with more than 80 bytes after its
  // start is read by a faster path than one near the end of the bytes.
  for (const std::string& rest :
       std::vector<std::string>{"next\r\n", "next\r\n" + std::string(100, 'r')}) {
    for (char stop : {'\r', '\n', kCtrlZ}) {
      for (std::size_t length = 0; length <= 85; ++length) {
        std::string text = long_text.substr(0, length);
        auto reader = TextReader::FromBytes(text + stop + rest);
        EXPECT_EQ(reader->ReadLine(), text.substr(0, 80))
            << "length " << length << ", stop " << int{stop};
        EXPECT_EQ(reader->ReadLine(), stop == kCtrlZ ? "" : "next");
        // Without its first characters, the line is what is left of the same.
        for (std::size_t count : {1u, 11u, 16u}) {
          auto after = TextReader::FromBytes(text + stop + rest);
          ShortString line;
          after->ReadLineAfter(count, line);
          std::string kept = text.substr(0, 80);
          EXPECT_EQ(line, count < kept.size() ? kept.substr(count) : "")
              << "length " << length << ", stop " << int{stop} << ", count " << count;
          EXPECT_EQ(after->ReadLine(), stop == kCtrlZ ? "" : "next");
        }
      }
    }
  }
}

TEST(TextReaderTest, LongLinesYieldTheirFirst80CharactersAndReadingGoesOnAtTheNextLine) {
  std::string line100(100, 'x');
  std::string line80(80, 'y');
  auto lines = ReadAll(line100 + "\r\n" + line80 + "\r\nz\n", 3);
  EXPECT_EQ(lines[0], std::string(80, 'x'));
  EXPECT_EQ(lines[1], line80);
  EXPECT_EQ(lines[2], "z");
}

TEST(TextReaderTest, AtEndIsTrueAfterTheLastLineOrBeforeACtrlZ) {
  auto reader = TextReader::FromBytes("a\r\n\r\n");
  EXPECT_FALSE(reader->AtEnd());
  reader->ReadLine();
  EXPECT_FALSE(reader->AtEnd());  // the empty line at the end is a line
  reader->ReadLine();
  EXPECT_TRUE(reader->AtEnd());
  auto stopped = TextReader::FromBytes(
      "a\r\n\x1a"
      "b\r\n");
  stopped->ReadLine();
  EXPECT_TRUE(stopped->AtEnd());
  EXPECT_EQ(stopped->ReadLine(), "");
  EXPECT_TRUE(stopped->AtEnd());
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

TEST(TextReaderTest, ReadsAFileLargerThanItsBufferAndReportsAMissingOne) {
  TempDir dir;
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  int fd = ::open(dir.File("big").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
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

// Passing over lines without a text must drop exactly the lines that a
// search of each line would drop: the lines with the text within their first
// 80 characters come out the same, whatever the line ends, long lines and
// Ctrl-Z, and wherever the reads of the file end (every 16 KiB: some inputs
// put a CR LF pair, the text or a long line right across that edge).
TEST(TextReaderTest, SkippingLinesWithoutATextKeepsEveryLineWithIt) {
  TempDir dir;
  const std::string label = "Satellite: ";
  const std::vector<std::string> pieces = {"Satellite: AO-7",
                                           "Catalog number: 07530",
                                           "x",
                                           "",
                                           "Sat",
                                           "ellite: ",
                                           "  Satellite: X",
                                           std::string(69, 'a') + "Satellite: edge",
                                           std::string(70, 'b') + "Satellite: past",
                                           std::string(120, 'c'),
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\n\r",
                                           "\r\n",
                                           "\n"};
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 60; ++round) {
    std::string content;
    while (content.size() < 40000) {
      content += pieces[next(pieces.size())];
      if (round % 3 == 1 && content.size() > 16370 && content.size() < 16384) {
        content.resize(16383, 'p');  // a CR LF pair across the first read's end
        content += "\r\n";
      } else if (round % 3 == 2 && content.size() > 16360 && content.size() < 16384) {
        content.resize(16378, 'q');  // the text across it
        content += "\n" + label;
      }
    }
    if (round % 5 == 4) content.insert(30000 + next(5000), "\x1a");
    WriteFileBytes(dir.File("input"), content);
    auto lines_with_label = [&](bool skip) {
      int error = 0;
      auto reader = OpenReader(dir.File("input"), error);
      std::vector<std::string> found;
      while (!reader->AtEnd()) {
        std::size_t position = skip ? reader->SkipLinesWithout(label) : 0;
        ShortString line;
        if (position == 1) {
          // The line is then read without its label, as the AMSAT reader does.
          reader->ReadLineAfter(label.size(), line);
          line = ShortString(label + line.str());
        } else {
          line = reader->ReadLine();
        }
        std::size_t at = line.view().find(label);
        // A position given is the one a search of the line finds.
        if (position != 0) {
          EXPECT_EQ(position, at + 1);
        }
        if (at != std::string_view::npos) found.push_back(line.str());
      }
      return found;
    };
    std::vector<std::string> every_line = lines_with_label(false);
    ASSERT_FALSE(every_line.empty());
    ASSERT_EQ(lines_with_label(true), every_line) << "round " << round;
  }
}

// Each piece reaches the reader by a read of its own (the writer pauses
// between pieces), so line ends, long lines and the Ctrl-Z straddle reads.
TEST(TextReaderTest, LinesSplitAcrossReadsReadAsWhole) {
  const std::vector<std::string> pieces = {"first\r",
                                           "\nsec",
                                           "ond\r\n" + std::string(70, 'x'),
                                           std::string(30, 'y') + "\r",
                                           "\nlast",
                                           "\x1a",
                                           "unread\r\n"};
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (const std::string& piece : pieces) {
      EXPECT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fds[1]);
  });
  int error = 0;
  auto reader = OpenReader("/dev/fd/" + std::to_string(fds[0]), error);
  ::close(fds[0]);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->ReadLine(), "first");
  EXPECT_EQ(reader->ReadLine(), "second");
  EXPECT_EQ(reader->ReadLine(), std::string(70, 'x') + std::string(10, 'y'));
  EXPECT_FALSE(reader->AtEnd());
  EXPECT_EQ(reader->ReadLine(), "last");
  EXPECT_TRUE(reader->AtEnd());
  EXPECT_EQ(reader->ReadLine(), "");
  writer.join();
}

// Records the waits a reader tells of, and ends a wait that would block as
// the run's end would, once the first `waits_let_through` have passed.
class CountingObserver : public WaitObserver {
 public:
  void BeforeWait() override {
    if (++before > waits_let_through) throw end::RunEnd::Break();
  }
  void AfterWait() override { ++after; }
  int before = 0;
  int after = 0;
  int waits_let_through = 0;
};

TEST(TextReaderTest, TellsOfAWaitBeforeReadingAPipeThatHasNoBytesYet) {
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

TEST(TextReaderTest, ARegularFileNeverWaitsAndADirectoryDoesNotOpen) {
  TempDir dir;
  ::mkdir(dir.File("folder").c_str(), 0755);
  int error = 0;
  EXPECT_EQ(OpenReader(dir.File("folder"), error), nullptr);
  EXPECT_EQ(error, EISDIR);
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
TEST(TextReaderTest, TellsOfAWaitBeforeOpeningAFifo) {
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
TEST(TextReaderTest, ATerminalDoesNotOpen) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int error = 0;
  EXPECT_EQ(OpenReader(::ptsname(master), error), nullptr);
  EXPECT_EQ(error, end::kIsTerminalError);
  ::close(master);
}

TEST(TextReaderTest, TheIdentityIsTheFileWhateverNameLeadsThere) {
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
  EXPECT_EQ(TextReader::FromBytes("a")->Identity(), std::nullopt);
}

// The reader's shared lock keeps a writer's exclusive lock out until the
// reader closes; a writer's lock is waited for, and the observer hears of
// the wait first.
TEST(TextReaderTest, KeepWritersOutSharesTheFileAndWaitsForAWriter) {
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

  TextReader::FromBytes("a")->KeepWritersOut();  // no file: nothing to lock
}

}  // namespace
}  // namespace solvarra::text
