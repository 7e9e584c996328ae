// The run's one record: what lives the whole run. The driver's caller (main,
// or a test) owns it; the driver passes it by reference to its steps, so a
// whole session can run in-process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/areas.h"
#include "console/console.h"
#include "console/line_input.h"
#include "console/screen_display.h"
#include "keplerian/run_mode.h"
#include "keplerian/slot_table.h"
#include "readers/input_format.h"
#include "run/command_line.h"
#include "run/file_system.h"
#include "run/output_file.h"
#include "text/text_file.h"

namespace solvarra::run {

struct RunState {
  RunState(console::Terminal& terminal, FileSystem& file_system,
           std::vector<std::string> command_line_words)
      : console(terminal), files(file_system), arguments(std::move(command_line_words)) {}

  console::Console console;
  console::Areas areas;
  console::ScreenDisplay display{console, areas};
  console::LineRecall line_recall;
  FileSystem& files;
  std::vector<std::string> arguments;       // the command line's names, program name excluded
  CommandLine options;                      // the answers the command line gives, if any
  bool standard_input_is_terminal = false;  // then an empty input name is refused

  int free_slots = keplerian::kSlotsPerFile;
  // The answers to the mode and format questions.
  keplerian::RunMode run_mode = keplerian::RunMode::kReload;
  readers::InputFormat input_format = readers::InputFormat::kNasa;
  bool no_element_sets = false;  // the input's format was to be found, and none was

  // As given or typed, never cut.
  std::string input_file_name;
  std::string output_file_name;
  std::string old_file_name;
  std::string qth_file_name;
  bool input_from_standard_input = false;  // "-" as the input on the command line

  std::unique_ptr<text::TextReader> input_file;
  std::unique_ptr<text::TextReader> old_file;
  std::unique_ptr<text::TextReader> qth_file;
  OutputFile output_file;

  double qth_year = 0.0;
  keplerian::SlotTable slot_table;
};

}  // namespace solvarra::run
