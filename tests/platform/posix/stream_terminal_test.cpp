/*
 * Checks which keys a terminal on plain streams reads from a pipe, and that Ctrl-C and the end of
 * the input both count as a break. KeysFrom fills the pipe, reads until no key comes, and returns
 * what it got.
 */
#include "platform/posix/stream_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/control_keys.h"

namespace solvarra::platform {
namespace {

using console::kEnter;

// The keys that a stream terminal reads from `bytes` before its break.
std::vector<int> KeysFrom(const std::string& bytes) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  // The bytes are all written before anything reads them, so they must fit the pipe's buffer.
  // Closing the writing end afterwards lets the reader meet the end of input instead of waiting.
  EXPECT_EQ(::write(pipe_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(pipe_fds[1]);
  int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<int> keys;
  {
    // The inner block destroys the terminal before its two descriptors are closed.
    StreamTerminal terminal(pipe_fds[0], null_fd);
    while (std::optional<std::uint8_t> key = terminal.ReadKey()) keys.push_back(*key);
    EXPECT_EQ(terminal.PendingEnd().kind, EndRequest::Kind::kBreak);
    terminal.Finish(Screen());
  }
  ::close(pipe_fds[0]);
  ::close(null_fd);
  return keys;
}

TEST(StreamTerminalTest, LineEndsAreEnterOnceEachAndCtrlCOrTheEndIsTheBreak) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> keys;
  };
  // An LF is swallowed only directly after a CR: CR CR LF gives two Enters, and an x in between
  // makes the LF count again. The n after Ctrl-C is not delivered.
  const std::vector<Case> cases = {
      {"CR", "a\rb", {'a', kEnter, 'b'}},
      {"LF", "a\nb", {'a', kEnter, 'b'}},
      {"CR LF is one Enter", "a\r\nb", {'a', kEnter, 'b'}},
      {"LF CR is two", "\n\r", {kEnter, kEnter}},
      {"CR CR LF", "\r\r\n", {kEnter, kEnter}},
      {"LF LF", "\n\n", {kEnter, kEnter}},
      {"CR LF CR LF", "\r\n\r\n", {kEnter, kEnter}},
      {"a byte between CR and LF", "\rx\n", {kEnter, 'x', kEnter}},
      {"Ctrl-C ends the keys", std::string("u\x03n"), {'u'}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysFrom(c.bytes), c.keys) << c.what;
  }
}

}  // namespace
}  // namespace solvarra::platform
