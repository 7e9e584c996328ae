/*
 * Runs the stream terminal and the handle source over anonymous pipes in place of a console, and
 * checks the keys read, the final screen written and the way a run is cut short. Each Pipe gives
 * the test the far end of a stream, so closing it plays the part of a writer or reader that left.
 * Control events go through process-wide flags and a wake event; InstallControlHandler clears
 * them, so tests that depend on them call it first.
 */
#include "platform/windows/handle_streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "console/screen.h"
#include "console/screen_text.h"
#include "console/stream_terminal.h"
#include "end/run_end.h"
#include "platform/windows/console_events.h"
#include "platform/windows/handle_source.h"

namespace solvarra::platform {
namespace {

// The stream terminal of a run without a console, as platform.cpp makes it.
console::StreamTerminal TerminalOver(HANDLE input, HANDLE output) {
  return console::StreamTerminal(StreamDeviceOf(input, output), "\r\n");
}

// A pipe with both ends, closed at the end of the test.
struct Pipe {
  // Asks for a 64 KiB buffer because the tests write and read on one thread: a write that filled
  // the pipe would block with nobody left to drain it.
  Pipe() { ::CreatePipe(&reader, &writer, nullptr, 1 << 16); }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void Write(const std::string& bytes) {
    DWORD written;
    ::WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  // Closes the write end first; while it is open, ReadFile on an empty pipe waits instead of
  // reporting the end, and the loop would not finish.
  std::string ReadAll() {
    CloseWriter();
    std::string bytes;
    char buffer[4096];
    DWORD count;
    while (::ReadFile(reader, buffer, sizeof buffer, &count, nullptr) && count > 0)
      bytes.append(buffer, count);
    return bytes;
  }
  // Setting the handle to null makes a second call harmless, which the destructor needs after a
  // test has closed an end itself.
  void CloseReader() {
    if (reader) ::CloseHandle(reader);
    reader = nullptr;
  }
  void CloseWriter() {
    if (writer) ::CloseHandle(writer);
    writer = nullptr;
  }
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
};

TEST(WindowsHandleStreamsTest, ScreenTextIsThePosixStreamsBytes) {
  console::Screen screen;
  screen.SetTextColour(14);
  // In CP437 the bytes C9 CD BB are the double-line box characters U+2554, U+2550 and U+2557, and
  // 82 is U+00E9. The blank at the end must not appear in the text.
  screen.WriteText("KEPC.DAT \xC9\xCD\xBB caf\x82 ");
  screen.MoveCursor(5, 25);
  screen.WriteText("\x01\x7F end");
  EXPECT_EQ(
      console::ScreenAsText(screen.Cells()).rfind("KEPC.DAT \u2554\u2550\u2557 caf\u00E9\n", 0),
      0u);
}

TEST(WindowsHandleStreamsTest, KeysComeFromTheInputAndItsEndIsABreak) {
  Pipe input, output;
  InstallControlHandler();
  console::StreamTerminal terminal = TerminalOver(input.reader, output.writer);
  // CR LF counts as one Enter, and a lone LF or CR as one each, which gives "ab\rcd\r\r". The byte
  // 3, Ctrl-C, ends the input, so "zz" is not delivered.
  input.Write("ab\r\ncd\n\r\x03zz");
  std::string keys;
  while (auto key = terminal.ReadKey()) keys += static_cast<char>(*key);
  EXPECT_EQ(keys, "ab\rcd\r\r");
  EXPECT_EQ(terminal.PendingEnd().kind, EndRequest::Kind::kBreak);

  Pipe ended;
  console::StreamTerminal at_end = TerminalOver(ended.reader, output.writer);
  ended.Write("u");
  ended.CloseWriter();
  // The key already in the pipe is delivered before the closed writer is noticed.
  EXPECT_EQ(at_end.ReadKey(), std::optional<std::uint8_t>('u'));
  EXPECT_EQ(at_end.ReadKey(), std::nullopt);
  EXPECT_EQ(at_end.PendingEnd().kind, EndRequest::Kind::kBreak);
}

TEST(WindowsHandleStreamsTest, TheFinalScreenIsWrittenOnceAsText) {
  Pipe input, output;
  console::StreamTerminal terminal = TerminalOver(input.reader, output.writer);
  console::Screen screen;
  screen.WriteText("Satellites in yellow");
  terminal.Finish(screen);
  // The second call must add nothing; the comparison below would otherwise see the screen twice.
  terminal.Finish(screen);
  std::string text = output.ReadAll();
  EXPECT_EQ(text, console::ScreenAsText(screen.Cells(), "\r\n"));
  EXPECT_EQ(text.rfind("Satellites in yellow\r\n\r\n", 0), 0u);
}

TEST(WindowsHandleStreamsTest, AnOutputWhoseReaderLeftIsReported) {
  Pipe input, output;
  output.CloseReader();
  console::StreamTerminal terminal = TerminalOver(input.reader, output.writer);
  try {
    terminal.Finish(console::Screen());
    // Reached when Finish returns normally, so a lost write cannot pass unnoticed.
    FAIL() << "no error";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.kind, end::EndKind::kIoError);
    EXPECT_EQ(end.error.Number(), ERROR_NO_DATA);
    EXPECT_EQ(end.location, "write standard output");
  }
}

// Wine sends neither Ctrl-Break nor a console's close to a program, so the
// handler's work is driven directly, from another thread as the system's.
TEST(WindowsConsoleEventsTest, EachEventEndsTheRunAsItsPosixSignalWouldAndCutsAReadShort) {
  struct Case {
    DWORD event;
    EndRequest::Kind kind;
    int exit_status;
  };
  for (const Case& c : {Case{CTRL_C_EVENT, EndRequest::Kind::kBreak, 255},
                        Case{CTRL_BREAK_EVENT, EndRequest::Kind::kSignal, 130},
                        Case{CTRL_CLOSE_EVENT, EndRequest::Kind::kSignal, 143},
                        Case{CTRL_LOGOFF_EVENT, EndRequest::Kind::kSignal, 143},
                        Case{CTRL_SHUTDOWN_EVENT, EndRequest::Kind::kSignal, 143}}) {
    InstallControlHandler();
    RemoveControlHandler();  // the flags, without the system's own handler
    EXPECT_EQ(PendingControlEnd().kind, EndRequest::Kind::kNone);
    EXPECT_EQ(::WaitForSingleObject(WakeEvent(), 0), WAIT_TIMEOUT);
    Pipe pipe;  // nobody writes: the read waits until the event cuts it short
    HandleSource source(pipe.reader, false);
    // The pause gives the read below time to start waiting, so that the event interrupts a wait in
    // progress.
    std::thread system([&] {
      ::Sleep(100);
      EXPECT_TRUE(TakeControlEvent(c.event));
    });
    char byte;
    text::ReadResult got = source.Read(&byte, 1);
    EXPECT_TRUE(got.interrupted) << c.event;
    EndRequest request = PendingControlEnd();
    system.join();
    EXPECT_EQ(request.kind, c.kind) << c.event;
    // A break carries no signal and exits with 255; the others exit with 128 plus the signal, 130
    // for 2 and 143 for 15.
    end::RunEnd end = request.kind == EndRequest::Kind::kBreak
                          ? end::RunEnd::Break()
                          : end::RunEnd::Signal(request.signal_number);
    EXPECT_EQ(end.ExitStatus(), c.exit_status) << c.event;
    // The wake event is still set after the read, so the interrupted read does not use it up for
    // other waiters.
    EXPECT_EQ(::WaitForSingleObject(WakeEvent(), 0), WAIT_OBJECT_0) << c.event;
  }
  InstallControlHandler();
  RemoveControlHandler();
  // An unknown event is declined, with false as the answer.
  EXPECT_FALSE(TakeControlEvent(1234));
}

}  // namespace
}  // namespace solvarra::platform
