/*
 * Settles the run's choices by copying the parsed command line and the streams' state into one
 * RunConfig.
 */
#include "run/run_config.h"

namespace solvarra::run {

RunConfig ConfigFor(const CommandLine& line, StandardStreams streams,
                    std::optional<std::chrono::milliseconds> lock_wait_limit) {
  RunConfig config;
  std::string* names[] = {&config.input_name, &config.output_name, &config.old_name};
  // Filled by position: with two names given, old_name stays empty; the loop stops at three.
  for (std::size_t i = 0; i < std::size(names) && i < line.names.size(); ++i) {
    *names[i] = line.names[i];
  }
  config.answers = line.AnswersGiven() ? Answers::kOptions : Answers::kTyped;
  config.mode = line.mode;
  config.format = line.format;
  config.qth_name = line.qth_file;
  config.has_terminal = streams.has_terminal;
  config.standard_input_is_terminal = streams.standard_input_is_terminal;
  // A run by hand on a terminal shows its wait, and the user ends it.
  if (!config.has_terminal || config.answers == Answers::kOptions) {
    // A limit passed in takes effect only here; a typed run on a terminal ignores it. With none
    // passed, the wait is 60 seconds.
    config.lock_wait_limit = lock_wait_limit.value_or(kUnwatchedLockWaitLimit);
  }
  return config;
}

}  // namespace solvarra::run
