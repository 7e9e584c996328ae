/*
 * Feeds one block of fuzzed bytes to the program and returns the first broken rule as text, or an
 * empty string if none broke. The file entries write the bytes to the workspace as the input, the
 * old file or the QTH file; RunOver then plays a whole session with scripted keys, and CheckEnd
 * judges how it ended. The example files must already be in the workspace, since nothing here
 * creates them. The number conversions are checked directly, without a session.
 */
#include "fuzz/fuzz_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/scripted_terminal.h"
#include "fuzz/number_properties.h"
#include "keplerian/keplerian_file.h"
#include "platform/posix/posix_file_system.h"
#include "run/run_driver.h"
#include "run/run_state.h"
#include "support/screen_view.h"
#include "text/parse_real.h"

namespace solvarra::fuzz {

namespace {

constexpr std::string_view kOutputName = "KEPC.NEW";
constexpr std::string_view kExampleInput = "nasa.txt";
constexpr std::string_view kExampleOldFile = "KEPC.DAT";
constexpr std::string_view kExampleQthFile = "qthc.dat";
constexpr std::string_view kFuzzedFile = "fuzzed.dat";
// RunReader picks one with two bits of the first byte, so there must be four.
constexpr std::string_view kQthYears[] = {"20", "0", "93", "99"};
constexpr std::size_t kReaderHeaderSize = 3;
constexpr int kAnswerRounds = 3;
// A finished new file holds 15 records.
constexpr std::size_t kCompleteFileLines = 15 * keplerian::kLinesPerRecord;

// The files of one run, by their names in the workspace.
struct RunFiles {
  std::string_view input;
  std::string_view old_file;
  std::string_view qth;
};

// Counts matches that do not overlap. The pattern must not be empty, or the search would never
// move on.
std::size_t CountOf(std::string_view text, std::string_view pattern) {
  std::size_t count = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

// Text after the last CR LF is dropped: "AB\r\nCD" gives just "AB". The lines are views into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos;
       end = text.find("\r\n")) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// A normal end leaves a complete new file: 15 records of lines of at most 80
// characters, each ended by CR LF, the last record a filler record.
std::string CheckCompleteFile(const Workspace& workspace, const run::RunState& state) {
  if (state.free_slots < 0 || state.free_slots > keplerian::kSlotsPerFile) {
    return "free slots " + std::to_string(state.free_slots) + " at the normal end";
  }
  std::string written = workspace.ReadFile(kOutputName);
  std::vector<std::string_view> lines = SplitLines(written);
  std::size_t line_bytes = 0;
  for (std::string_view line : lines) line_bytes += line.size() + 2;
  // The byte sum falls short of the file's size if an unended line follows the last CR LF, and an
  // extra CR inside a line upsets the count of CRs.
  if (lines.size() != kCompleteFileLines || line_bytes != written.size() ||
      CountOf(written, "\r") != lines.size()) {
    return "the new file has " + std::to_string(lines.size()) + " lines at the normal end";
  }
  for (std::string_view line : lines) {
    if (line.size() > text::kShortStringCapacity) return "a line longer than 80 characters";
  }
  // Stepping back a whole record is valid because the line count was checked above.
  auto last_record = lines.end() - keplerian::kLinesPerRecord;
  if (!std::equal(last_record, lines.end(), keplerian::kFillerRecord.begin())) {
    return "the last record is not a filler record";
  }
  return "";
}

// The ends that these runs may reach: the program's own ends, and a break
// when the scripted keys ran out. Nothing in the data may cause an I/O error
// over these files.
std::string CheckEnd(const Workspace& workspace, const console::ScriptedTerminal& terminal,
                     const run::RunState& state, const end::RunEnd& end) {
  switch (end.kind) {
    case end::EndKind::kNormal:
      return CheckCompleteFile(workspace, state);
    // These ends promise no complete new file, so its contents are not looked at.
    case end::EndKind::kQuit:
    case end::EndKind::kDataFailure:
      return "";
    case end::EndKind::kBreak:
      return terminal.RanOutOfKeys() ? "" : "a break nobody asked for";
    case end::EndKind::kIoError:
      return "I/O error " + std::to_string(end.error.Number()) + " at " + end.location;
    case end::EndKind::kSignal:
      return "a signal nobody sent";
    case end::EndKind::kUsageError:
      return "a usage error in a run without options: " + end.reason;
    case end::EndKind::kBusy:
      return "a wait for a lock nobody holds: " + end.reason;
    case end::EndKind::kUnavailable:
      return "a download in a run over files: " + end.reason;
  }
  return "an unknown end";
}

// Runs one session with every name but the QTH file's on the command line;
// the QTH file's name is typed at its prompt, then come `keys`.
std::string RunOver(const Workspace& workspace, const RunFiles& files, std::string_view keys) {
  // A new file left by an earlier run must not pass for this run's output.
  workspace.RemoveFile(kOutputName);
  console::ScriptedTerminal terminal;
  // The QTH prompt comes before the other questions, so its answer must be first in the queue.
  terminal.PushKeys(workspace.Path(files.qth) + "\r");
  terminal.PushKeys(keys);
  platform::PosixFileSystem file_system;
  run::CommandLine line;
  line.names = {workspace.Path(files.input), workspace.Path(kOutputName),
                workspace.Path(files.old_file)};
  testing::ScreenView view(terminal);
  run::RunState state(view.display, file_system);
  end::RunEnd end = run::RunSession(run::ConfigFor(line, {}), state);
  return CheckEnd(workspace, terminal, state, end);
}

std::string QthFileFor(std::string_view year) {
  return "Fuzz station\r\n51.5\r\n-0.1\r\n45\r\n" + std::string(year) + "\r\n";
}

// Mode, format and reload answers from the header bytes (see the header).
std::string ReaderKeys(std::string_view header, char format) {
  // Missing header bytes read as 0, so short inputs still give a full set of keys. The cast keeps
  // a byte such as 0xFF from turning negative and filling the higher answer bits.
  auto byte = [header](std::size_t index) {
    return index < header.size() ? static_cast<std::uint8_t>(header[index]) : std::uint8_t{0};
  };
  // The braces make a string of these two characters; parentheses would take the first as a
  // length.
  std::string keys{(byte(0) & 1) != 0 ? 'R' : 'U', format};
  // Sixteen answers, lowest bit first, played three times over: bytes 0x05 and 0x80 give Y, N, Y,
  // then twelve N and a last Y.
  unsigned answers = byte(1) | (byte(2) << 8);
  for (int round = 0; round < kAnswerRounds; ++round) {
    for (int bit = 0; bit < 16; ++bit) keys += ((answers >> bit) & 1) != 0 ? 'Y' : 'N';
  }
  return keys;
}

// The first byte serves twice: bit 0 picks the mode in ReaderKeys, bits 1 and 2 the QTH year. 0x05
// gives R and (5 >> 1) & 3 = 2, the year 93. Bytes after the header are the file, which may be
// empty.
std::string RunReader(const Workspace& workspace, std::string_view bytes, char format) {
  std::string_view header = bytes.substr(0, std::min(bytes.size(), kReaderHeaderSize));
  std::uint8_t options = header.empty() ? 0 : static_cast<std::uint8_t>(header[0]);
  workspace.WriteFile(kFuzzedFile, bytes.substr(header.size()));
  workspace.WriteFile("qth.dat", QthFileFor(kQthYears[(options >> 1) & 3]));
  return RunOver(workspace, {kFuzzedFile, kExampleOldFile, "qth.dat"}, ReaderKeys(header, format));
}

}  // namespace

std::string RunNasaReader(const Workspace& workspace, std::string_view bytes) {
  return RunReader(workspace, bytes, 'N');
}

std::string RunAmsatReader(const Workspace& workspace, std::string_view bytes) {
  return RunReader(workspace, bytes, 'A');
}

std::string RunOldFileLoad(const Workspace& workspace, std::string_view bytes) {
  workspace.WriteFile(kFuzzedFile, bytes);
  // No header is taken off here, so the keys are fixed. If the session asks for more, the keys run
  // out, and CheckEnd accepts that break.
  return RunOver(workspace, {kExampleInput, kFuzzedFile, kExampleQthFile}, "UN");
}

std::string RunQthYear(const Workspace& workspace, std::string_view bytes) {
  workspace.WriteFile(kFuzzedFile, bytes);
  return RunOver(workspace, {kExampleInput, kExampleOldFile, kFuzzedFile}, "UN");
}

std::string CheckNumberConversions(const Workspace&, std::string_view bytes) {
  if (bytes.empty()) return "";
  auto options = static_cast<std::uint8_t>(bytes[0]);
  // The high half of the byte gives an even width from 0 to 30, the low half 0 to 15 decimals:
  // 0x53 means width 10 and 3 decimals.
  int width = (options >> 4) * 2;
  int decimals = options & 0x0F;
  std::string_view text = bytes.substr(1);
  text::ParsedReal parsed = text::ParseReal(text);
  std::string problem = CheckParsedReal(text, parsed);
  if (problem.empty()) problem = CheckFixedText(parsed.value, width, decimals);
  // The same bytes are also taken as the bits of a double, which reaches values apart from what
  // the text parses to. They are copied because the text need not be aligned for a double;
  // infinities and NaN are left out.
  if (problem.empty() && text.size() >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, text.data(), sizeof raw);
    if (std::isfinite(raw)) problem = CheckFixedText(raw, width, decimals);
  }
  return problem.empty() ? "" : "text \"" + std::string(text) + "\": " + problem;
}

}  // namespace solvarra::fuzz
