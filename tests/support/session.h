// An in-process run over files in a temporary directory, with scripted keys,
// on the file system of the platform the tests are built for.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/scripted_terminal.h"
#include "run/command_line.h"
#include "run/run_config.h"
#include "run/run_driver.h"
#include "run/run_state.h"
#include "support/test_platform.h"

namespace solvarra::testing {

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names in the working directory, hidden ones included, in order: to
// see that a run left no temporary file.
inline std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lines joined with CR LF, each ended by one.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A QTH file whose fifth line is `year`.
inline std::string QthFile(const std::string& year) {
  return CrLf({"Station", "51.5", "-0.1", "45", year});
}

// The 17 lines of an old slot with the given name and catalog line.
inline std::vector<std::string> OldSlot(const std::string& name, const std::string& catalog) {
  return {name,    catalog, "  293.500000", "98.7",       "120.5", ".0012345",
          "45.0",  "315.1", " 14.2",        " .00000010", "436.5", "0.0",
          "180.0", "12345", "BBAAJJ",       "1",          "1"};
}

// Slot `slot` of OldFile(): named SATn with catalog number 1000nU.
inline std::vector<std::string> OldRecord(int slot) {
  return OldSlot("SAT" + std::to_string(slot), std::to_string(10000 + slot) + "U");
}

// An old Keplerian file of 14 slots named SAT1..SAT14 with catalog numbers
// 10001U..10014U.
inline std::string OldFile() {
  std::vector<std::string> lines;
  for (int slot = 1; slot <= 14; ++slot) {
    auto record = OldRecord(slot);
    lines.insert(lines.end(), record.begin(), record.end());
  }
  return CrLf(lines);
}

// The bytes of `count` filler records.
inline std::string FillerRecords(int count) {
  std::string one =
      CrLf({".", ".", "1.000000000", "1.000000000", "2.000000000", "0.010000000", "3.000000000",
            "4.000000000", "5.0", "6.0", "145.0", "0.0", "180.0", "10000", "000A", "1", "2"});
  std::string all;
  for (int i = 0; i < count; ++i) all += one;
  return all;
}

// The usual files of a session: an old file, a QTH file for year 20 and an
// empty element file.
inline std::vector<std::pair<std::string, std::string>> UsualFiles() {
  return {{"KEPC.DAT", OldFile()}, {"qthc.dat", QthFile("20")}, {"elements.txt", ""}};
}

// The choices of a run whose command line holds `names` and no option.
inline run::RunConfig NamesGiven(std::vector<std::string> names,
                                 bool standard_input_is_terminal = false) {
  run::CommandLine line;
  line.names = std::move(names);
  return run::ConfigFor(
      line, {.has_terminal = true, .standard_input_is_terminal = standard_input_is_terminal});
}

class Session {
 public:
  // Writes the usual files.
  Session() {
    for (const auto& [name, bytes] : UsualFiles()) WriteFile(name, bytes);
  }
  // Runs the program with the command-line words (names, no option) and the
  // keys.
  end::RunEnd Run(std::vector<std::string> words, std::string_view keys) {
    return RunBy(NamesGiven(std::move(words), standard_input_is_terminal), keys);
  }
  // Runs the program by the choices, with the keys.
  end::RunEnd RunBy(const run::RunConfig& config, std::string_view keys) {
    terminal_ = std::make_unique<console::ScriptedTerminal>();
    terminal_->PushKeys(keys);
    if (signal_after_keys != 0) terminal_->PushSignal(signal_after_keys);
    state_.reset();
    files_ = file_system ? file_system : std::make_shared<TestFileSystem>(write_call);
    state_ = std::make_unique<run::RunState>(*terminal_, *files_);
    state_->downloads = downloads;
    state_->today = today;
    return run::RunSession(config, *state_);
  }
  // A run with all three names given: the QTH prompt takes the default.
  end::RunEnd RunWithFiles(std::string_view keys) {
    return Run({"elements.txt", "KEPC.NEW", "KEPC.DAT"}, std::string("\r") + std::string(keys));
  }
  console::ScriptedTerminal& terminal() { return *terminal_; }
  run::RunState& state() { return *state_; }
  const console::Screen& screen() const { return state_->console.screen(); }

  platform::WriteCall write_call;
  // The files the runs use instead of the platform's, when a test gives them.
  std::shared_ptr<run::FileSystem> file_system;
  // Where an input given as an address is fetched, when a test gives it.
  const run::Downloads* downloads = nullptr;
  int signal_after_keys = 0;  // a signal that arrives once the keys are used up
  // The clock the runs tell the age of the elements by; none by default.
  std::optional<double> today;
  bool standard_input_is_terminal = false;

 private:
  TempDir dir_;
  std::unique_ptr<console::ScriptedTerminal> terminal_;
  std::shared_ptr<run::FileSystem> files_;
  std::unique_ptr<run::RunState> state_;
};

}  // namespace solvarra::testing
