// An in-process run with scripted keys, the screen and the view built as
// main builds them, over the files that the kind of session gives: files in
// memory (MemorySession), or the platform's own in a temporary directory
// (DiskSession, for the adapters' tests alone).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/scripted_terminal.h"
#include "run/file_system.h"
#include "run/run_config.h"
#include "run/run_driver.h"
#include "run/run_state.h"
#include "support/screen_view.h"
#include "support/session_files.h"

namespace solvarra::testing {

class Session {
 public:
  virtual ~Session() = default;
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
    view_ = std::make_unique<ScreenView>(*terminal_);
    state_ = std::make_unique<run::RunState>(view_->display, FilesForRun());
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
  const console::Screen& screen() const { return view_->console.screen(); }

  // Where an input given as an address is fetched, when a test gives it.
  const run::Downloads* downloads = nullptr;
  int signal_after_keys = 0;  // a signal that arrives once the keys are used up
  // The clock the runs tell the age of the elements by; none by default.
  std::optional<double> today;
  bool standard_input_is_terminal = false;

 protected:
  // The files of the next run; they live at least until the run after it.
  virtual run::FileSystem& FilesForRun() = 0;
  // Drops the last run's state, which holds the files it used: the kind of
  // session calls it before its files go.
  void EndRun() {
    state_.reset();
    view_.reset();
    terminal_.reset();
  }

 private:
  std::unique_ptr<console::ScriptedTerminal> terminal_;
  std::unique_ptr<ScreenView> view_;
  std::unique_ptr<run::RunState> state_;
};

}  // namespace solvarra::testing
