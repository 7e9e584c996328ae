// A reader's conversion as the run drives it, without a screen or files:
// the old file's slots loaded, the reader over the input, in an update the
// old slots carried forward, and the filler records after. What the
// conversion shows is recorded as it is asked for (recording_display.h), the
// new file's lines as they are written; how each thing looks on the screen
// is the screen display's own test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end/run_end.h"
#include "keplerian/carry_forward.h"
#include "keplerian/keplerian_file.h"
#include "readers/input_format.h"
#include "readers/satellite_record.h"
#include "report/display.h"
#include "support/recording_display.h"
#include "support/session_files.h"
#include "text/line_sink.h"
#include "text/text_file.h"

namespace solvarra::testing {

// The calls of `display` that begin with `kind` ("input: ", "slot "), without
// it.
inline std::vector<std::string> CallsOf(const RecordingDisplay& display, std::string_view kind) {
  std::vector<std::string> found;
  for (const std::string& call : display.calls) {
    if (call.starts_with(kind)) found.push_back(call.substr(kind.size()));
  }
  return found;
}

class RecordingLines final : public text::LineSink {
 public:
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

struct ReaderRun {
  // Converts `input` in `format`; a reload takes `answers` ("YNY...") in
  // order. The end is normal, or the failure the conversion threw.
  end::RunEnd Run(readers::InputFormat format, const std::string& input,
                  std::string_view answers = "") {
    display = {};
    output = {};
    std::deque<bool> left;
    for (char answer : answers) left.push_back(answer == 'Y');
    // Each question takes the next answer, none left a No, and its call
    // records it: "ask: NAME: Y".
    display.answer_each = [this, left]() mutable {
      bool yes = !left.empty() && left.front();
      if (!left.empty()) left.pop_front();
      display.calls.back() += yes ? ": Y" : ": N";
      return yes;
    };
    auto old = text::TextReader::FromBytes(old_file);
    slot_table = keplerian::LoadKeplerianFile(*old, display);
    display.calls.clear();
    free_slots = keplerian::kSlotsPerFile;
    readers::Conversion conversion{slot_table, output, display, free_slots, qth_year, mode};
    try {
      auto reader = text::TextReader::FromBytes(input);
      readers::EntryOf(format).convert(*reader, conversion);
    } catch (const end::RunEnd& failure) {
      return failure;
    }
    if (mode == keplerian::RunMode::kUpdate) {
      free_slots = keplerian::CarryForwardSlots(slot_table, free_slots, display, output);
    }
    for (int count = free_slots; count >= 0; --count) keplerian::WriteFillerRecord(output);
    return end::RunEnd::Normal();
  }
  // The new file's bytes, each line ended by CR LF as the file has them.
  std::string NewFile() const { return CrLf(output.lines); }

  std::string old_file = OldFile();
  double qth_year = 20;
  keplerian::RunMode mode = keplerian::RunMode::kUpdate;

  RecordingDisplay display;
  RecordingLines output;
  keplerian::SlotTable slot_table;
  int free_slots = keplerian::kSlotsPerFile;
};

// A reader's tests: its conversions over the usual old file, what they
// show recorded.
template <readers::InputFormat kFormat>
class ReaderTest : public ::testing::Test {
 protected:
  using Lines = std::vector<std::string>;
  end::RunEnd Update(const Lines& input) { return Update(CrLf(input)); }
  end::RunEnd Update(const std::string& bytes) {
    run_.mode = keplerian::RunMode::kUpdate;
    return run_.Run(kFormat, bytes);
  }
  // A reload with `answers` ("YN..."), one for each question.
  end::RunEnd Reload(const Lines& input, std::string_view answers) {
    run_.mode = keplerian::RunMode::kReload;
    return run_.Run(kFormat, CrLf(input), answers);
  }
  Lines Output() const { return run_.output.lines; }
  Lines Shown(std::string_view kind) const { return CallsOf(run_.display, kind); }

  ReaderRun run_;
};

}  // namespace solvarra::testing
