// The command line, read as GNU tools read theirs:
//   solvarra [OPTION]... [INPUT [OUTPUT [OLD]]]
// Short options (-u, -f VALUE, -fVALUE, bundled as -uq FILE) and long ones
// (--update, --format=VALUE or --format VALUE, unambiguous prefixes such as
// --up), anywhere before "--", which ends them; a lone "-" is a name (the
// input "-" is standard input). A name that begins with "-" is given after
// "--" or as "./-name".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keplerian/run_mode.h"
#include "run/format_choice.h"

namespace solvarra::run {

// What the words ask for.
struct CommandLine {
  enum class Request { kRun, kHelp, kVersion };
  Request request = Request::kRun;
  std::vector<std::string> names;  // INPUT, OUTPUT, OLD: at most three
  // The answers the options give, each as if it had been typed.
  std::optional<keplerian::RunMode> mode;  // -u: the mode question answered U
  FormatChoice format;                     // -f nasa|amsat|auto; -u alone finds it
  std::optional<std::string> qth_file;     // -q FILE

  // Whether any option answers a question: every name not given then takes
  // its default without being asked, and the input must be given.
  bool AnswersGiven() const {
    return mode || !std::holds_alternative<AskFormat>(format) || qth_file;
  }
};

// A command line that cannot be run: what is wrong, in one line without the
// program's name ("unrecognized option '--bogus'").
struct UsageError {
  std::string message;
};

// What the system's own programs take on a command line beside the GNU
// forms: Windows programs print their help for "/?".
struct CommandLineStyle {
  bool slash_question_asks_for_help = false;
};

// Reads the words after the program's name.
std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& words,
                                                       CommandLineStyle style = {});

// Where the element sets and the keys come from when "-" is the input.
struct StandardStreams {
  bool has_terminal = true;                 // keys come from the terminal
  bool standard_input_is_terminal = false;  // nothing is piped in
};

// Why a parsed command line cannot run with these streams, if it cannot:
// "-" as the input of an option run needs the element sets piped in, and
// without a terminal the keys of an open question would be read from them.
std::optional<UsageError> StandardInputRefusal(const CommandLine& line, StandardStreams streams);

// The text of --help, with the system's paragraph on how the new file
// replaces OUTPUT and its lines on the exit statuses of signals, and of
// --version.
std::string HelpText(std::string_view how_output_is_replaced, std::string_view signal_statuses);
std::string VersionText();

// The two lines a usage error is reported with on standard error, each
// without its line break.
std::array<std::string, 2> UsageErrorReport(const UsageError& error);

}  // namespace solvarra::run
