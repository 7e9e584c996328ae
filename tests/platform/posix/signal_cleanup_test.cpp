#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/posix/signals.h"
#include "platform/posix/temporary_file.h"
#include "support/disk_session.h"

namespace solvarra::platform {
namespace {

// Each runs in a child of its own, so that what it registers and the signal
// that ends it stay out of the test process.
struct ChildEnd {
  bool signalled;
  int number;  // the signal, or the exit status
};

ChildEnd RunInChild(const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

// A cleanup that leaves a mark with async-signal-safe calls.
void MarkCleanedUp() {
  int fd = ::open("cleaned-up", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t ignored = ::write(fd, "x", 1);
  ::close(fd);
}
void Other1() {}
void Other2() {}
void Other3() {}
void Other4() {}

TEST(SignalCleanupTest, ASignalThatEndsTheProcessAndTheExitRunEachCleanupOnce) {
  testing::TempDir dir;
  ChildEnd end = RunInChild([] {
    SignalHandlers handlers;
    InstallRunSignalHandlers(handlers, false);
    RegisterSignalCleanup(MarkCleanedUp);
    RegisterSignalCleanup(MarkCleanedUp);  // once is enough
    ::raise(SIGUSR1);
  });
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.number, SIGUSR1);
  EXPECT_EQ(testing::ReadFile("cleaned-up"), "x");

  ::unlink("cleaned-up");
  end = RunInChild([] {
    RegisterSignalCleanup(MarkCleanedUp);
    std::exit(3);
  });
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.number, 3);
  EXPECT_EQ(testing::ReadFile("cleaned-up"), "x");
}

TEST(SignalCleanupTest, TheListHoldsFourCleanups) {
  ChildEnd end = RunInChild([] {
    bool all = RegisterSignalCleanup(Other1) && RegisterSignalCleanup(Other2) &&
               RegisterSignalCleanup(Other3) && RegisterSignalCleanup(Other4);
    bool fifth = RegisterSignalCleanup(MarkCleanedUp);
    ::_exit(all && !fifth ? 0 : 1);
  });
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.number, 0);
}

// The temporary file registers its own removal: a signal that ends the
// process while the name stands takes it away.
TEST(SignalCleanupTest, ASignalThatEndsTheProcessRemovesTheTemporaryName) {
  testing::TempDir dir;
  ChildEnd end = RunInChild([] {
    SignalHandlers handlers;
    InstallRunSignalHandlers(handlers, false);
    std::string path;
    if (MakeNamedTemporary("KEPC.NEW", path) < 0 || ::access(path.c_str(), F_OK) != 0) ::_exit(1);
    ::raise(SIGUSR2);
  });
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.number, SIGUSR2);
  EXPECT_EQ(testing::DirectoryNames(), std::vector<std::string>{});
}

}  // namespace
}  // namespace solvarra::platform
