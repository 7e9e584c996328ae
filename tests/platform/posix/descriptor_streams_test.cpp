/*
 * Exercises the stream device made from two file descriptors over real pipes, with one pipe as its
 * input and another as its output. The tests cover reading a byte at a time, a whole terminal
 * working on top of the device, and a write that fails. Closing a pipe end is part of the setup,
 * since that is how the other side sees an end of input or a lost reader.
 */
#include "platform/posix/descriptor_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "console/screen_text.h"
#include "console/stream_terminal.h"
#include "end/run_end.h"

namespace solvarra::platform {
namespace {

// A pipe with both ends, closed at the end of the test.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void Write(const std::string& bytes) {
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string ReadAll() {
    // The read loop stops only once no write end is open; with this one still open it would wait
    // forever.
    CloseWriter();
    std::string bytes;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, count);
    return bytes;
  }
  void CloseReader() {
    if (fds[0] >= 0) ::close(fds[0]);
    // The -1 keeps the destructor from closing the number again, when it might already belong to
    // another descriptor.
    fds[0] = -1;
  }
  void CloseWriter() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(DescriptorStreamsTest, AKeyIsOneByteReadAndTheRestStaysInTheInput) {
  Pipe input, output;
  input.Write("ab");
  input.CloseWriter();
  std::unique_ptr<console::StreamDevice> streams = StreamDeviceOf(input.fds[0], output.fds[1]);
  console::StreamRead read = streams->ReadByte();
  EXPECT_EQ(read.kind, console::StreamRead::Kind::kByte);
  EXPECT_EQ(read.byte, 'a');
  char rest[4];
  // A device that read ahead would have taken the b as well, and this count would be 0.
  EXPECT_EQ(::read(input.fds[0], rest, sizeof rest), 1);
  EXPECT_EQ(rest[0], 'b');
  EXPECT_EQ(streams->ReadByte().kind, console::StreamRead::Kind::kEnd);
}

TEST(DescriptorStreamsTest, KeysFromTheInputAndTheFinalScreenOnTheOutput) {
  Pipe input, output;
  input.Write("u\r\nn");
  input.CloseWriter();
  console::StreamTerminal terminal(StreamDeviceOf(input.fds[0], output.fds[1]));
  std::string keys;
  while (auto key = terminal.ReadKey()) keys += static_cast<char>(*key);
  // The line feed after a carriage return gives no key of its own, so four bytes make three keys.
  EXPECT_EQ(keys, "u\rn");
  // Running out of input counts as a break request.
  EXPECT_EQ(terminal.PendingEnd().kind, console::EndRequest::Kind::kBreak);
  console::Screen screen;
  screen.WriteText("Satellites in yellow");
  terminal.Finish(screen);
  EXPECT_EQ(output.ReadAll(), console::ScreenAsText(screen.Cells()));
}

TEST(DescriptorStreamsTest, AnOutputWhoseReaderLeftIsReported) {
  Pipe input, output;
  output.CloseReader();
  // SIGPIPE is ignored while the device lives.
  std::unique_ptr<console::StreamDevice> streams = StreamDeviceOf(input.fds[0], output.fds[1]);
  try {
    streams->Write("text");
    FAIL() << "no error";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.kind, end::EndKind::kIoError);
    EXPECT_EQ(end.error.Number(), EPIPE);
    EXPECT_EQ(end.location, "write standard output");
  }
}

}  // namespace
}  // namespace solvarra::platform
