// The run's choices: what the command line and the process's streams settle
// before the run starts. Made once, by ConfigFor, and only read after: the
// run's steps take it beside the RunState, which holds what the run opens,
// finds and makes.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "keplerian/run_mode.h"
#include "run/command_line.h"
#include "run/format_choice.h"

namespace solvarra::run {

// Who answers the run's questions.
enum class Answers {
  kTyped,  // the user, at every question
  // The options. A name not given takes its default unasked, a file that
  // does not open ends the run, and a run that finds no element set fails.
  // A key question no option answers is still asked, and without a terminal
  // that is a usage error.
  kOptions,
};

struct RunConfig {
  // INPUT, OUTPUT and OLD as the command line gives them, each whole; an
  // empty one is asked for or takes its default. The input "-" is standard
  // input.
  std::string input_name;
  std::string output_name;
  std::string old_name;
  Answers answers = Answers::kTyped;
  std::optional<keplerian::RunMode> mode;  // asked when not given
  FormatChoice format;
  std::optional<std::string> qth_name;  // asked when not given, unless the options answer
  // Without a terminal the keys come from standard input, and end with it.
  bool has_terminal = true;
  bool standard_input_is_terminal = false;  // then an empty input name is refused
  // How long the run waits for another run's lock on a file before it ends
  // with nothing written (75); none: for as long as it takes, as the user
  // sees the wait on the screen and can end it.
  std::optional<std::chrono::milliseconds> lock_wait_limit;
};

// How long a run that nobody watches waits for another run's lock: a run
// left standing at a question must not hold a scheduled one for ever.
inline constexpr std::chrono::milliseconds kUnwatchedLockWaitLimit = std::chrono::seconds(60);

// The choices of a run of `line` with these streams; `lock_wait_limit`, when
// given, stands for kUnwatchedLockWaitLimit (the end-to-end tests shorten it).
RunConfig ConfigFor(const CommandLine& line, StandardStreams streams,
                    std::optional<std::chrono::milliseconds> lock_wait_limit = std::nullopt);

}  // namespace solvarra::run
