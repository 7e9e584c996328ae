// What lives the whole run: the view it shows and asks through, the files
// and their names, and what the run has found and made so far. The run's
// choices stand apart, in the RunConfig it runs by. The driver's caller
// (main, or a test) owns both, and the view with the screen under it; the
// driver passes them by reference to its steps, so a whole session can run
// in-process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keplerian/run_mode.h"
#include "keplerian/slot_table.h"
#include "readers/input_format.h"
#include "report/run_view.h"
#include "run/download.h"
#include "run/file_system.h"
#include "run/output_file.h"
#include "text/text_file.h"

namespace solvarra::run {

struct RunState {
  RunState(report::RunView& run_view, FileSystem& file_system)
      : view(run_view), files(file_system) {}

  // The run's steps show and ask everything through `view`, which draws
  // them on the screen.
  report::RunView& view;
  FileSystem& files;
  // Where an input given as an address is fetched; without them an address
  // is a file name like any other.
  const Downloads* downloads = nullptr;

  int free_slots = keplerian::kSlotsPerFile;
  // The answers to the mode and format questions.
  keplerian::RunMode run_mode = keplerian::RunMode::kReload;
  readers::InputFormat input_format = readers::InputFormat::kNasa;
  // The NASA family's encoding, when the search for the format told it.
  std::optional<readers::NasaEncoding> nasa_encoding;

  // As given or typed, never cut.
  std::string input_file_name;
  std::string output_file_name;
  std::string old_file_name;
  std::string qth_file_name;

  // How an input given as an address was come by, for the closing message.
  std::string input_note;

  std::unique_ptr<text::TextReader> input_file;
  std::unique_ptr<text::TextReader> old_file;
  std::unique_ptr<text::TextReader> qth_file;
  OutputFile output_file;

  double qth_year = 0.0;
  keplerian::SlotTable slot_table;

  // What the run warns of once the screen is given back, one line each
  // (without the program's name).
  std::vector<std::string> warnings;
  // The moment the run tells the age of the new file's elements against
  // (days since 1970-01-01 00:00 UTC, as the system's clock gives it); none
  // is told without one.
  std::optional<double> today;
};

}  // namespace solvarra::run
