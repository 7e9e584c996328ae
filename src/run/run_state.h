// The run's process-wide values in one record. The driver owns it and passes
// it by reference to every step, so a whole session can run in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/areas.h"
#include "console/console.h"
#include "console/line_input.h"
#include "keplerian/slot_table.h"
#include "run/output_file.h"
#include "text/short_string.h"
#include "text/text_file.h"

namespace solvarra::run {

inline constexpr std::int16_t kSlotCount = 14;
inline constexpr std::string_view kModeAnswers = "RUQ";
inline constexpr std::string_view kFormatAnswers = "NA";

struct RunState {
  RunState(console::Terminal& terminal, std::vector<std::string> command_line_words)
      : console(terminal), arguments(std::move(command_line_words)) {}

  console::Console console;
  console::Areas areas;
  console::LineRecall line_recall;
  std::vector<std::string> arguments;  // the command line's words, program name excluded
  bool standard_input_is_terminal = false;  // then an empty input name is refused

  std::int16_t free_slots = kSlotCount;
  std::int16_t updated_row = 1;
  bool update_mode = false;
  char answer_key = 0;

  // As given or typed, never cut.
  std::string input_file_name;
  std::string output_file_name;
  std::string old_file_name;
  std::string qth_file_name;

  std::unique_ptr<text::TextReader> input_file;
  std::unique_ptr<text::TextReader> old_file;
  std::unique_ptr<text::TextReader> qth_file;
  OutputFile output_file;
  text::WriteCall output_write_call;  // tests make the output's writes fail through it

  double qth_year = 0.0;
  keplerian::SlotTable slot_table;

  // The satellite a reader is working on, shared with the selection logic.
  text::ShortString line_buffer;
  text::ShortString satellite_name;
  text::ShortString catalog_number;
  text::ShortString name_to_write;
  int matched_slot = 0;  // 0 for none, else 1 to 14
  double epoch_value = 0.0;
};

}  // namespace solvarra::run
