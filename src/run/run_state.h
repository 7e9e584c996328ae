// The run's process-wide values in one record. The driver owns it and passes
// it by reference to its steps, so a whole session can run in-process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/areas.h"
#include "console/console.h"
#include "console/line_input.h"
#include "console/screen_display.h"
#include "keplerian/slot_table.h"
#include "run/output_file.h"
#include "text/text_file.h"

namespace solvarra::run {

struct RunState {
  RunState(console::Terminal& terminal, std::vector<std::string> command_line_words)
      : console(terminal), arguments(std::move(command_line_words)) {}

  console::Console console;
  console::Areas areas;
  console::ScreenDisplay display{console, areas};
  console::LineRecall line_recall;
  std::vector<std::string> arguments;  // the command line's words, program name excluded
  bool standard_input_is_terminal = false;  // then an empty input name is refused

  int free_slots = keplerian::kSlotsPerFile;
  bool update_mode = false;
  char answer_key = 0;  // the last answer to a question, upper-cased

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
};

}  // namespace solvarra::run
