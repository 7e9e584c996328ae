// A reader's conversion as the run drives it, without a screen or files:
// the old file's slots loaded, the reader over the input, in an update the
// old slots carried forward, and the filler records after. What the
// conversion shows is recorded as it is asked for (RecordingDisplay), the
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
#include "support/session_files.h"
#include "text/line_sink.h"
#include "text/text_file.h"

namespace solvarra::testing {

// Each call as one event: "input NAME", "ask NAME: Y", "not offered: LINE",
// "slot N: NAME", "updated NAME", "carried NAME", "free N", "invalid: LINE",
// "error: LINE" (and "old NAME" while the old file loads).
class RecordingDisplay final : public report::Display {
 public:
  void ListOldSatellite(std::string_view name) override { Add("old ", name); }
  // Takes the next answer; none left is a No.
  bool AskToInclude(std::string_view name) override {
    bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    Add("ask ", std::string(name) + (yes ? ": Y" : ": N"));
    return yes;
  }
  void ListInputSatellite(const text::ShortString& name) override { Add("input ", name.view()); }
  void ShowNotOffered(std::string_view line) override { Add("not offered: ", line); }
  void HighlightSlot(int slot, std::string_view name) override {
    Add("slot " + std::to_string(slot) + ": ", name);
  }
  void ListUpdatedSatellite(std::string_view name) override { Add("updated ", name); }
  void ListCarriedSatellite(std::string_view name) override { Add("carried ", name); }
  void ShowFreeSlots(int count) override { Add("free ", std::to_string(count)); }
  void ShowInvalidData(std::string_view line) override { Add("invalid: ", line); }
  void ShowDataError(std::string_view line) override { Add("error: ", line); }

  // The events that begin with `kind`, without it.
  std::vector<std::string> Of(std::string_view kind) const {
    std::vector<std::string> found;
    for (const std::string& event : events) {
      if (event.starts_with(kind)) found.push_back(event.substr(kind.size()));
    }
    return found;
  }

  std::vector<std::string> events;
  std::deque<bool> answers;  // a reload's answers, in order

 private:
  void Add(std::string_view kind, std::string_view what) {
    events.push_back(std::string(kind) + std::string(what));
  }
};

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
    for (char answer : answers) display.answers.push_back(answer == 'Y');
    auto old = text::TextReader::FromBytes(old_file);
    slot_table = keplerian::LoadKeplerianFile(*old, display);
    display.events.clear();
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
  Lines Shown(std::string_view kind) const { return run_.display.Of(kind); }

  ReaderRun run_;
};

}  // namespace solvarra::testing
