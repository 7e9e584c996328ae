// The real binary given, as its output, a name that stands for an open
// descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a link to one): the
// new file goes through that descriptor, at the end, in one go, and the file
// behind it is never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/disk_session.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace solvarra::testing {
namespace {

class DescriptorNameTest : public ::testing::Test {
 protected:
  DescriptorNameTest() {
    CopyExampleFiles();
    EXPECT_EQ(RunWithoutTerminal(dir_.path(), "-u nasa.txt reference.new", ""), 0);
    updated_ = ReadFile("reference.new");
    ::unlink("reference.new");
  }
  // Runs an option run in bash, `command` being what follows the program's
  // name; gives the exit status.
  int RunInBash(const std::string& command) {
    std::string script = "cd " + Quoted(dir_.path()) + " && " + Quoted(kBinary) + " " + command;
    return std::stoi(
        CommandOutput("setsid -w bash -c " + Quoted(script) + " 2> errors.txt; echo $?"));
  }

  TempDir dir_;
  std::string updated_;
};

// The file is all the descriptor gets: no final screen follows it on
// standard output, and no warning on standard error.
TEST_F(DescriptorNameTest, TheFileBehindADescriptorIsWrittenAsItIsOpenAndNeverReplaced) {
  ASSERT_EQ(::symlink("/proc/self/fd/1", "to-output"), 0);
  struct Case {
    const char* name;
    const char* command;  // after the program's name
    const char* earlier;  // what the file held before
  };
  const Case cases[] = {
      {"/dev/stdout appended to", "-u nasa.txt /dev/stdout < /dev/null >> log.txt", "LOG\n"},
      {"/dev/stderr", "-u nasa.txt /dev/stderr < /dev/null > screen.txt 2>> log.txt", "LOG\n"},
      {"/dev/fd/7", "-u nasa.txt /dev/fd/7 < /dev/null > screen.txt 7>> log.txt", "PRE\n"},
      {"/proc/self/fd/1", "-u nasa.txt /proc/self/fd/1 < /dev/null >> log.txt", "LOG\n"},
      {"a link to /proc/self/fd/1", "-u nasa.txt to-output < /dev/null >> log.txt", "LOG\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("log.txt", c.earlier);
    struct stat before {};
    ASSERT_EQ(::stat("log.txt", &before), 0);
    EXPECT_EQ(RunInBash(c.command), 0) << ReadFile("errors.txt");
    std::string log = ReadFile("log.txt");
    EXPECT_TRUE(log == c.earlier + updated_) << log.size() << " bytes: " << log.substr(0, 40);
    struct stat after {};
    ASSERT_EQ(::stat("log.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(TemporaryFiles(dir_.path(), "."), std::vector<std::string>{});
  }
  struct stat link {};
  ASSERT_EQ(::lstat("to-output", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// A descriptor open for reading and writing (the shell's `<>`, which does
// not empty the file) on a longer file leaves the new file alone there, not
// followed by the bytes that stood past its end; also when that file is the
// old one.
TEST_F(DescriptorNameTest, AFileOpenForReadingAndWritingEndsWithTheNewFile) {
  const std::string longer(2 * updated_.size(), 'X');
  WriteFile("log.txt", longer);
  EXPECT_EQ(RunInBash("-u nasa.txt /dev/stdout < /dev/null 1<> log.txt"), 0)
      << ReadFile("errors.txt");
  EXPECT_TRUE(ReadFile("log.txt") == updated_) << ReadFile("log.txt").size() << " bytes";
  // Lines past the old file's 238 are never read.
  WriteFile("KEPC.DAT", ReadFile("KEPC.DAT") + std::string(updated_.size(), '\n'));
  EXPECT_EQ(RunInBash("-u nasa.txt /dev/fd/7 KEPC.DAT < /dev/null > screen.txt 7<> KEPC.DAT"), 0)
      << ReadFile("errors.txt");
  EXPECT_TRUE(ReadFile("KEPC.DAT") == updated_) << ReadFile("KEPC.DAT").size() << " bytes";
}

TEST_F(DescriptorNameTest, APipeNamedAsOutputGetsTheWholeFileAndNothingElse) {
  for (const char* command : {"-u nasa.txt /dev/stdout < /dev/null | cat > piped.txt",
                              "-u nasa.txt >(cat > piped.txt) < /dev/null > screen.txt"}) {
    SCOPED_TRACE(command);
    ::unlink("piped.txt");
    EXPECT_EQ(RunInBash(command), 0) << ReadFile("errors.txt");
    // A process substitution's reader may still be writing when bash ends.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile("piped.txt").size() >= updated_.size(); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(ReadFile("piped.txt") == updated_) << ReadFile("piped.txt").size();
  }
}

// A standard stream the program was started without stands on the null
// device; its name is no file to write the new file to.
TEST_F(DescriptorNameTest, AClosedStandardOutputAsTheOutputIsABadDescriptor) {
  std::string earlier = ReadFile("KEPC.DAT");
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunInBash(std::string("-u nasa.txt ") + name + " < /dev/null >&-"), 9);
    EXPECT_EQ(ReadFile("errors.txt"),
              std::string("Runtime error 009 at create ") + name + ": Bad file descriptor.\n");
  }
  // Standard output closed is no fault where it is not the output.
  EXPECT_EQ(RunInBash("-u nasa.txt KEPC.DAT KEPC.DAT < /dev/null >&-"), 0)
      << ReadFile("errors.txt");
  EXPECT_NE(ReadFile("KEPC.DAT"), earlier);
}

TEST_F(DescriptorNameTest, ADescriptorOpenOnlyForReadingIsAnIoErrorBeforeAnyQuestion) {
  EXPECT_EQ(RunInBash("nasa.txt /dev/stdin KEPC.DAT < qthc.dat > screen.txt"), 9);
  EXPECT_EQ(ReadFile("errors.txt"),
            "Runtime error 009 at create /dev/stdin: Bad file descriptor.\n");
  EXPECT_EQ(ReadFile("screen.txt").find("Enter QTH file name"), std::string::npos);
}

}  // namespace
}  // namespace solvarra::testing
