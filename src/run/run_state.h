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
  // `names`: the command line's INPUT, OUTPUT and OLD, as far as given;
  // main sets the whole of `options` from the parsed command line.
  RunState(console::Terminal& terminal, FileSystem& file_system, std::vector<std::string> names)
      : console(terminal), files(file_system) {
    options.names = std::move(names);
  }

  console::Console console;
  console::Areas areas;
  console::ScreenDisplay display{console, areas};
  console::LineRecall line_recall;
  FileSystem& files;
  CommandLine options;                      // the names and answers the command line gives
  bool standard_input_is_terminal = false;  // then an empty input name is refused

  int free_slots = keplerian::kSlotsPerFile;
  // The answers to the mode and format questions.
  keplerian::RunMode run_mode = keplerian::RunMode::kReload;
  readers::InputFormat input_format = readers::InputFormat::kNasa;
  bool no_element_sets = false;          // the input's format was to be found, and none was
  bool detection_limit_reached = false;  // ... within the bytes detection looks at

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
