/*
 * Turns the words after the program's name into a CommandLine, or into the one-line reason they
 * cannot be run, and holds the help, version and error texts. ParseCommandLine makes a Parser for
 * one call: its loop sorts each word into a name, a long option or a bundle of short ones, and
 * options of both kinds lead to Apply, which records the answer. The first error stops the loop
 * and outranks a request for help. StandardInputRefusal is a separate step on the parsed line,
 * because it depends on the streams.
 */
#include "run/command_line.h"

#include <array>
#include <string_view>

#include "end/program_version.h"

namespace solvarra::run {

namespace {

// Bounds the names in TakeName and sizes kRoles, which EmptyNameRefusal indexes by a name's
// position; a fourth operand needs a role there too.
constexpr std::size_t kMostNames = 3;

// Options, format names and defaults are restated here by hand, so a change to kLongOptions,
// TakeFormat or the rules in Parse needs its line here as well.
constexpr const char* kHelp = R"(Usage: solvarra [OPTION]... [INPUT [OUTPUT [OLD]]]

Refreshes a tracking program's Keplerian file of 14 satellites from published
element sets: NASA two-line sets or OMM (CSV, JSON, XML, KVN), or AMSAT ones.

  INPUT   element sets ("-": standard input); without options, Enter at its
          prompt reads them from a piped standard input
  OUTPUT  the new Keplerian file (default KEPC.NEW)
  OLD     the old Keplerian file (default KEPC.DAT)

Options answer the questions a run would ask:
  -u, --update          update the old file (the mode question answered U)
  -f, --format=FORMAT   the input's format: nasa (two-line sets, or OMM in
                        CSV, JSON, XML or KVN, told by the first bytes),
                        amsat, or auto to find it from the input's first
                        element set (--update alone means auto)
  -q, --qth=FILE        the QTH file (default qthc.dat, or QTHC.DAT when only
                        that one is there)
  -h, --help            print this help and end
      --version         print the version, copyright and licence, and end
With any of -u, -f, -q nothing is asked that an option or a default answers:
INPUT must be given, and `solvarra -u elements.txt` asks nothing at all.
Names beginning with "-" go after "--" or as ./-name.

Without options, names that are not given are asked for, and so is the QTH
file (default qthc.dat), whose fifth line is the two-digit year that epochs
count from. Then one key answers each question:
  U  update: refresh the old satellites found in the input, keep the rest
  R  reload: answer Y or N for each satellite of the input
  Q  quit without writing anything
  N  NASA: two-line sets or OMM (CSV, JSON, XML, KVN)    A  an AMSAT bulletin
While typing a name: Backspace erases, Esc clears, Ctrl-D and Ctrl-F recall
the name typed before, Ctrl-C ends the run.

)";

// What follows the system's own paragraph on how the new file replaces
// OUTPUT.
constexpr const char* kHelpEnd = R"(
Exit status:
  0    done, or quit with Q
  64   a bad option or operand (nothing done), or without a terminal a
       question that no option and no key piped in answers (nothing written)
  65   bad data, or no element sets found by an option run (nothing written)
  255  Ctrl-C
)";

// What follows the system's own lines on the statuses of signals and
// control events.
constexpr const char* kHelpLast =
    R"(  otherwise the error number of a file or terminal error, reported on
  standard error with the system's reason (2: a file to read is missing)
With options, every end but 0 also says why in one line on standard error.
)";

// As GNU programs give it under the version: the copyright, the licence and
// that there is no warranty.
constexpr const char* kCopyright = R"(Copyright (C) 2026 The solvarra authors
License MIT (Expat): <https://opensource.org/license/mit>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// A long option: its name, and whether it takes a value.
struct LongOption {
  std::string_view name;
  char short_name;  // 0 for none
  bool takes_value;
};

// Apply tells the options apart by name and takes one it does not know for --version, so a new
// entry needs its own branch there. No name here is the beginning of another, so the order of
// entries does not matter to FindLongOption.
constexpr std::array<LongOption, 5> kLongOptions{{
    {"update", 'u', false},
    {"format", 'f', true},
    {"qth", 'q', true},
    {"help", 'h', false},
    {"version", 0, false},
}};

// The option of that name, or of that unambiguous beginning, as GNU tools
// take `--up` for `--update`.
std::variant<const LongOption*, UsageError> FindLongOption(std::string_view name) {
  const LongOption* found = nullptr;
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (!option.name.starts_with(name)) continue;
    // One letter is enough for each name in this table, but the empty name of "--=x" begins them
    // all and is refused here.
    if (found) return UsageError{"option '--" + std::string(name) + "' is ambiguous"};
    found = &option;
  }
  if (!found) return UsageError{"unrecognized option '--" + std::string(name) + "'"};
  return found;
}

class Parser {
 public:
  Parser(const std::vector<std::string>& words, CommandLineStyle style)
      : words_(words), style_(style) {}

  // Meant for one call per Parser: index_ alone is reset, while names, answers and any error stay
  // in the members.
  std::variant<CommandLine, UsageError> Parse() {
    for (index_ = 0; index_ < words_.size() && !error_; ++index_) {
      const std::string& word = words_[index_];
      if (!options_ended_ && style_.slash_question_asks_for_help && word == "/?") {
        // The loop goes on after a request for help, so a bad option further along is still an
        // error.
        line_.request = CommandLine::Request::kHelp;
      } else if (options_ended_ || word == "-" || !word.starts_with('-')) {
        // An empty word lands here too, since it does not begin with "-"; after "--" so does every
        // word, "-u" and "/?" included.
        TakeName(word);
      } else if (word == "--") {
        options_ended_ = true;
      } else if (word.starts_with("--")) {
        TakeLongOption(std::string_view(word).substr(2));
      } else {
        TakeShortOptions(std::string_view(word).substr(1));
      }
    }
    if (error_) return *error_;
    if (line_.request != CommandLine::Request::kRun) return line_;
    // With -u given, a format question left open would still need an answer. This waits for the
    // end of the words so that "-f nasa -u" and "-u -f nasa" both keep nasa.
    if (line_.mode && std::holds_alternative<AskFormat>(line_.format)) line_.format = FindFormat{};
    if (line_.AnswersGiven() && line_.names.empty()) {
      return UsageError{"missing INPUT: name the element sets (\"-\" for standard input)"};
    }
    if (line_.AnswersGiven()) {
      if (std::optional<UsageError> empty = EmptyNameRefusal()) return *empty;
    }
    return line_;
  }

 private:
  // An option run asks for no name, so an empty word would be taken as a
  // name: a script's unset variable would read standard input, or write a
  // default file it never named.
  std::optional<UsageError> EmptyNameRefusal() const {
    static constexpr std::array<const char*, kMostNames> kRoles{"INPUT", "OUTPUT", "OLD"};
    for (std::size_t i = 0; i < line_.names.size(); ++i) {
      if (line_.names[i].empty()) return UsageError{std::string("empty name for ") + kRoles[i]};
    }
    if (line_.qth_file && line_.qth_file->empty()) {
      return UsageError{"empty name for '" + qth_option_shown_ + "'"};
    }
    return std::nullopt;
  }

  void TakeName(const std::string& word) {
    if (line_.names.size() == kMostNames) {
      Fail("extra operand '" + word + "'");
      return;
    }
    line_.names.push_back(word);
  }

  void TakeLongOption(std::string_view text) {
    // The first "=" splits, so "--qth=a=b" names the file "a=b". Without one, npos makes substr
    // take the whole text as the name.
    std::size_t equals = text.find('=');
    std::string_view name = text.substr(0, equals);
    auto found = FindLongOption(name);
    if (auto* error = std::get_if<UsageError>(&found)) return Fail(error->message);
    const LongOption& option = *std::get<const LongOption*>(found);
    // Messages show the full name even when a prefix was typed: "--up=x" is reported as
    // '--update'.
    std::string full = "--" + std::string(option.name);
    if (!option.takes_value) {
      if (equals != std::string_view::npos)
        return Fail("option '" + full + "' doesn't allow an argument");
      return Apply(option, {}, full);
    }
    if (equals != std::string_view::npos) return Apply(option, text.substr(equals + 1), full);
    if (index_ + 1 >= words_.size()) return Fail("option '" + full + "' requires an argument");
    // The next word is the value whatever it looks like, even "-u" or "--". Advancing index_ keeps
    // Parse from reading it a second time.
    Apply(option, words_[++index_], full);
  }

  // One word of short options: "-u", "-fnasa", "-uq" with the QTH name next.
  void TakeShortOptions(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size() && !error_; ++i) {
      const LongOption* option = ShortOption(letters[i]);
      if (!option) return Fail(std::string("invalid option -- '") + letters[i] + "'");
      std::string shown = std::string("-") + letters[i];
      if (!option->takes_value) {
        Apply(*option, {}, shown);
        continue;
      }
      // The rest of the word is the value, so no letter after this one is an option: "-qu" names
      // the QTH file "u", while "-uq" applies u and takes the next word for q.
      if (i + 1 < letters.size()) return Apply(*option, letters.substr(i + 1), shown);
      if (index_ + 1 >= words_.size()) {
        return Fail(std::string("option requires an argument -- '") + letters[i] + "'");
      }
      return Apply(*option, words_[++index_], shown);
    }
  }

  static const LongOption* ShortOption(char letter) {
    for (const LongOption& option : kLongOptions) {
      // The test for 0 keeps --version, which has no letter, from matching a NUL character.
      if (option.short_name != 0 && option.short_name == letter) return &option;
    }
    return nullptr;
  }

  // A repeated option overwrites the earlier answer, so the last -f or -q counts. `value` is empty
  // for an option that takes none.
  void Apply(const LongOption& option, std::string_view value, const std::string& shown) {
    if (option.name == "update") {
      line_.mode = keplerian::RunMode::kUpdate;
    } else if (option.name == "format") {
      TakeFormat(value, shown);
    } else if (option.name == "qth") {
      line_.qth_file = std::string(value);
      qth_option_shown_ = shown;
    } else if (option.name == "help") {
      line_.request = CommandLine::Request::kHelp;
    } else if (line_.request == CommandLine::Request::kRun) {
      line_.request = CommandLine::Request::kVersion;  // --help wherever it stands wins
    }
  }

  void TakeFormat(std::string_view value, const std::string& shown) {
    if (value == "auto") {
      line_.format = FindFormat{};
      return;
    }
    for (const readers::InputFormatEntry& entry : readers::kInputFormats) {
      if (value != entry.name) continue;
      line_.format = entry.format;
      return;
    }
    Fail("invalid argument '" + std::string(value) + "' for '" + shown + "' (nasa, amsat or auto)");
  }

  void Fail(std::string message) {
    // Later calls leave the first error in place, so the report names the earliest fault in the
    // line.
    if (!error_) error_ = UsageError{std::move(message)};
  }

  // Held by reference: the caller's words must outlive the Parser, as they do within
  // ParseCommandLine.
  const std::vector<std::string>& words_;
  CommandLineStyle style_;
  std::string qth_option_shown_;  // "-q" or "--qth", as the last one was given
  // A member rather than a loop variable, because the option methods move it past a value they
  // take from the next word.
  std::size_t index_ = 0;
  bool options_ended_ = false;
  CommandLine line_;
  std::optional<UsageError> error_;
};

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& words,
                                                       CommandLineStyle style) {
  return Parser(words, style).Parse();
}

std::optional<UsageError> StandardInputRefusal(const CommandLine& line, StandardStreams streams) {
  if (line.names.empty() || line.names.front() != "-") return std::nullopt;
  if (line.AnswersGiven() && streams.standard_input_is_terminal) {
    return UsageError{"'-' is the terminal: pipe the element sets in, or name the input"};
  }
  // Of the options, -u alone closes the mode question. Without a terminal "-f nasa -" is refused,
  // since the key would be read from the element sets, while "-u -" passes.
  if (!line.mode && !streams.has_terminal) {
    return UsageError{"'-' holds the keys without a terminal: give -u, or name the input"};
  }
  return std::nullopt;
}

// The pieces are joined as they are. kHelpLast does not open with a line break, so signal_statuses
// has to end its own last line, or the "otherwise" entry would run on from it.
std::string HelpText(std::string_view how_output_is_replaced, std::string_view signal_statuses) {
  return std::string(kHelp) + std::string(how_output_is_replaced) + kHelpEnd +
         std::string(signal_statuses) + kHelpLast;
}

std::string VersionText() {
  return "solvarra " + std::string(end::kProgramVersion) + "\n" + kCopyright;
}

std::array<std::string, 2> UsageErrorReport(const UsageError& error) {
  return {"solvarra: " + error.message, "Try 'solvarra --help' for more information."};
}

}  // namespace solvarra::run
