/*
 * Runs a StreamTerminal on scripted standard streams and checks the keys it gives, the end it
 * reports and the text it leaves. Open moves a FakeStreams into the terminal but keeps a plain
 * pointer to it, so that a test can still extend the script and look at what was written. Bytes
 * queued by Type come back one at a time through ReadByte, and KeysUntilTheEnd collects the keys
 * made of them until ReadKey gives none. The tests of Finish look at the text written and the
 * count of releases.
 */
#include "console/stream_terminal.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/control_keys.h"
#include "console/screen_text.h"
#include "end/run_end.h"

namespace solvarra::console {
namespace {

// Standard input and output in memory: the reads come from a script (bytes,
// interruptions), and then the stream ends; what is written is kept.
class FakeStreams final : public StreamDevice {
 public:
  std::deque<StreamRead> reads;
  // The end that arrives with the first interruption, as a signal's would.
  EndRequest end_at_interruption;
  EndRequest end;
  bool refuse_writes = false;
  std::string written;
  int releases = 0;

  void Type(std::string_view bytes) {
    for (char byte : bytes) {
      reads.push_back({StreamRead::Kind::kByte, static_cast<std::uint8_t>(byte)});
    }
  }

  StreamRead ReadByte() override {
    // A script that has run out reads as the end of the stream, so reading keys comes to an end.
    if (reads.empty()) return {StreamRead::Kind::kEnd};
    StreamRead read = reads.front();
    reads.pop_front();
    // The end is handed over once: a second interruption would set `end` back to an empty request.
    if (read.kind == StreamRead::Kind::kInterrupted) end = std::exchange(end_at_interruption, {});
    return read;
  }
  EndRequest PendingEnd() override { return end; }
  void Write(std::string_view text) override {
    if (refuse_writes) {
      throw end::RunEnd::IoError(end::IoError::Own(end::ErrorKind::kDiskFull),
                                 "write standard output");
    }
    written += text;
  }
  void Release() noexcept override { ++releases; }
};

struct StreamRun {
  // Owned by `terminal`, so it may be used only while that lives.
  FakeStreams* streams;
  std::unique_ptr<StreamTerminal> terminal;
};

StreamRun Open(std::string_view line_end = "\n") {
  auto fake = std::make_unique<FakeStreams>();
  // Taken before the move below, which leaves `fake` empty.
  FakeStreams* streams = fake.get();
  return {streams, std::make_unique<StreamTerminal>(std::move(fake), line_end)};
}

std::vector<int> KeysUntilTheEnd(StreamTerminal& terminal) {
  std::vector<int> keys;
  while (std::optional<std::uint8_t> key = terminal.ReadKey()) keys.push_back(*key);
  return keys;
}

TEST(StreamTerminalTest, LineEndsAreEnterOnceEachAndCtrlCOrTheEndIsTheBreak) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> keys;
  };
  // An LF is dropped only straight after a CR. In "\r\r\n" the first CR is one Enter and the
  // second, with its LF, another; in "\rx\n" the x stands between them, so the LF counts too.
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
    // A new terminal for each case, so that a CR read last in one case has no bearing on the next.
    StreamRun run = Open();
    run.streams->Type(c.bytes);
    EXPECT_EQ(KeysUntilTheEnd(*run.terminal), c.keys) << c.what;
    EXPECT_EQ(run.terminal->PendingEnd().kind, EndRequest::Kind::kBreak) << c.what;
  }
}

TEST(StreamTerminalTest, AReadCutShortByASignalEndsTheKeysWithTheSignal) {
  StreamRun run = Open();
  run.streams->Type("a");
  run.streams->reads.push_back({StreamRead::Kind::kInterrupted});
  run.streams->Type("b");
  run.streams->end_at_interruption = {EndRequest::Kind::kSignal, 15};
  EXPECT_EQ(KeysUntilTheEnd(*run.terminal), std::vector<int>{'a'});
  EXPECT_EQ(run.terminal->PendingEnd().signal_number, 15);
  // An interruption that brings no end is read past.
  StreamRun other = Open();
  other.streams->reads.push_back({StreamRead::Kind::kInterrupted});
  other.streams->Type("b");
  EXPECT_EQ(KeysUntilTheEnd(*other.terminal), std::vector<int>{'b'});
  // A signal's end is the run's even once the keys have ended.
  other.streams->end = {EndRequest::Kind::kSignal, 1};
  // Without the signal this would be the break that the end of the stream left.
  EXPECT_EQ(other.terminal->PendingEnd().kind, EndRequest::Kind::kSignal);
}

TEST(StreamTerminalTest, TheFinalScreenIsWrittenOnceAsTextInTheSystemsLineEnds) {
  Screen screen;
  screen.WriteText("Satellites in yellow");
  for (std::string_view line_end : {"\n", "\r\n"}) {
    StreamRun run = Open(line_end);
    run.terminal->Present(screen, FrameTiming::kNow);  // nothing drawn meanwhile
    EXPECT_EQ(run.streams->written, "");
    run.terminal->Finish(screen);
    run.terminal->Finish(screen);
    // A second Finish that wrote again would double this text.
    EXPECT_EQ(run.streams->written, ScreenAsText(screen.Cells(), line_end));
    EXPECT_EQ(run.streams->releases, 1);
  }
}

TEST(StreamTerminalTest, ARefusedFinalWriteIsReportedAfterTheSignalsAreGivenBack) {
  StreamRun run = Open();
  run.streams->refuse_writes = true;
  try {
    run.terminal->Finish(Screen());
    // FAIL leaves the test here, so the releases are counted only once the write has thrown.
    FAIL() << "no error";
  } catch (const end::RunEnd& end) {
    EXPECT_EQ(end.location, "write standard output");
  }
  EXPECT_EQ(run.streams->releases, 1);
}

}  // namespace
}  // namespace solvarra::console
