/*
 * Checks what a list of command-line words turns into: a request with its mode, format, QTH name
 * and operands, or a usage error with its exact text. The tests are mostly tables whose rows are
 * parsed afresh and compared field by field. Parsed unwraps the outcome where success is expected;
 * the error tests look into the variant themselves. Two tests go a step beyond parsing:
 * StandardInputRefusal judges a parsed line against the state of the streams, and ConfigFor
 * derives the lock wait from a line built by hand.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include "run/run_config.h"

namespace solvarra::run {
namespace {

using keplerian::RunMode;
using readers::InputFormat;
using Words = std::vector<std::string>;

// A usage error is recorded as a failure with its message, and a default CommandLine comes back,
// so the caller's checks still run instead of std::get throwing.
CommandLine Parsed(const Words& words) {
  auto parsed = ParseCommandLine(words);
  if (auto* error = std::get_if<UsageError>(&parsed)) ADD_FAILURE() << error->message;
  return std::get_if<CommandLine>(&parsed) ? std::get<CommandLine>(parsed) : CommandLine{};
}

TEST(CommandLineTest, OptionsAnswerTheQuestionsInEveryForm) {
  struct Case {
    Words words;
    // Empty unless -u or --update is given: -f and -q alone leave the mode open.
    std::optional<RunMode> mode;
    // AskFormat when no option bears on it, FindFormat for "auto" or for an update without -f,
    // else the format named.
    FormatChoice format;
    std::optional<std::string> qth;
    Words names;
  };
  // Short options may share a word, the last taking its argument from the next word: "-uf amsat"
  // sets the mode and then the format. In "-famsat" the rest of the word is the argument. After
  // "--" each word is a name, so "--update" in the last row lands in names and the mode comes from
  // -u.
  const std::vector<Case> cases = {
      {{}, {}, AskFormat{}, {}, {}},
      {{"in", "out", "old"}, {}, AskFormat{}, {}, {"in", "out", "old"}},  // today's run
      {{"-u", "in"},
       RunMode::kUpdate,
       FindFormat{},
       {},
       {"in"}},  // --update alone finds the format
      {{"--update", "in"}, RunMode::kUpdate, FindFormat{}, {}, {"in"}},
      {{"--up", "in"}, RunMode::kUpdate, FindFormat{}, {}, {"in"}},  // an unambiguous beginning
      {{"in", "-u", "out"}, RunMode::kUpdate, FindFormat{}, {}, {"in", "out"}},  // anywhere
      {{"-u", "-f", "nasa", "in"}, RunMode::kUpdate, InputFormat::kNasa, {}, {"in"}},
      {{"-uf", "amsat", "in"}, RunMode::kUpdate, InputFormat::kAmsat, {}, {"in"}},
      {{"-famsat", "in"}, {}, InputFormat::kAmsat, {}, {"in"}},
      {{"--format=nasa", "in"}, {}, InputFormat::kNasa, {}, {"in"}},
      {{"--format", "auto", "in"}, {}, FindFormat{}, {}, {"in"}},
      {{"-q", "station.dat", "in"}, {}, AskFormat{}, "station.dat", {"in"}},
      {{"--qth=my qth", "in"}, {}, AskFormat{}, "my qth", {"in"}},
      {{"-uq", "station.dat", "in"}, RunMode::kUpdate, FindFormat{}, "station.dat", {"in"}},
      {{"-u", "-", "out"}, RunMode::kUpdate, FindFormat{}, {}, {"-", "out"}},  // "-" is a name
      {{"-u", "--", "-in", "--update"}, RunMode::kUpdate, FindFormat{}, {}, {"-in", "--update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandLine line = Parsed(c.words);
    EXPECT_EQ(line.request, CommandLine::Request::kRun);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.format, c.format);
    EXPECT_EQ(line.qth_file, c.qth);
    EXPECT_EQ(line.names, c.names);
  }
}

TEST(CommandLineTest, HelpAndVersionWhereverTheyStand) {
  // Help wins over --version even when it comes second, and "-uh" is no error although -u
  // otherwise demands an INPUT.
  for (const Words& words : {Words{"-h"}, Words{"--help"}, Words{"in", "--help"},
                             Words{"--version", "--help"}, Words{"-uh"}, Words{"--he"}}) {
    EXPECT_EQ(Parsed(words).request, CommandLine::Request::kHelp) << words.back();
  }
  for (const Words& words : {Words{"--version"}, Words{"in", "out", "--version"}, Words{"--v"}}) {
    EXPECT_EQ(Parsed(words).request, CommandLine::Request::kVersion) << words.back();
  }
  // The first text goes in as a paragraph of its own, a blank line on either side; the second goes
  // into the list of exit statuses, after 255.
  std::string help = HelpText("THE SYSTEM'S PARAGRAPH\n", "  THE SYSTEM'S STATUSES\n");
  EXPECT_TRUE(help.starts_with("Usage: solvarra [OPTION]... [INPUT [OUTPUT [OLD]]]\n"));
  EXPECT_NE(help.find("Ctrl-C ends the run.\n\nTHE SYSTEM'S PARAGRAPH\n\nExit status:\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  255  Ctrl-C\n  THE SYSTEM'S STATUSES\n  otherwise"), std::string::npos)
      << help;
  std::string version = VersionText();
  EXPECT_TRUE(version.starts_with("solvarra 2.4\nCopyright (C) 2026 The solvarra authors\n"))
      << version;
  EXPECT_NE(version.find("NO WARRANTY"), std::string::npos);
}

// Both texts are read in an 80-column terminal or window.
TEST(CommandLineTest, HelpAndVersionLinesFitEightyColumns) {
  for (const std::string& text : {HelpText("", ""), VersionText()}) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
  }
}

// "/?" is the help where the system's programs take it so, and a name
// elsewhere; after "--" it is a name everywhere.
TEST(CommandLineTest, SlashQuestionAsksForHelpWhereTheSystemSaysSo) {
  CommandLineStyle windows{.slash_question_asks_for_help = true};
  auto parsed = ParseCommandLine({"/?"}, windows);
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
  EXPECT_EQ(std::get<CommandLine>(parsed).request, CommandLine::Request::kHelp);
  parsed = ParseCommandLine({"-u", "in", "/?"}, windows);
  EXPECT_EQ(std::get<CommandLine>(parsed).request, CommandLine::Request::kHelp);
  parsed = ParseCommandLine({"--", "/?"}, windows);
  EXPECT_EQ(std::get<CommandLine>(parsed).names, Words{"/?"});
  // Parsed gives no style, so this is the default one, where the word is a name even without "--".
  EXPECT_EQ(Parsed({"/?"}).names, Words{"/?"});
}

// An empty word is a name only where nothing is asked: without options it
// is no word, and the question comes.
TEST(CommandLineTest, AnEmptyNameIsAUsageErrorOnlyInAnOptionRun) {
  // Empty words keep their places, so "out" is still the second name, the OUTPUT. The refusals
  // beside an option are rows of UsageErrorsSayWhatIsWrong.
  EXPECT_EQ(Parsed({"", "out"}).names, (Words{"", "out"}));
  EXPECT_EQ(Parsed({"in", "", ""}).names, (Words{"in", "", ""}));
}

TEST(CommandLineTest, StandardInputAsTheInputNeedsTheElementSetsPipedIn) {
  struct Case {
    Words words;
    // First whether there is a terminal for the keys, then whether standard input is one.
    StandardStreams streams;
    const char* refusal;  // nullptr: runs
  };
  const char* kTerminal = "'-' is the terminal: pipe the element sets in, or name the input";
  const char* kKeys = "'-' holds the keys without a terminal: give -u, or name the input";
  // -u settles the mode question and -f does not: with {false, false}, "-u -" runs, while "-f nasa
  // -" is refused because keys are still needed.
  const std::vector<Case> cases = {
      {{"-u", "-"}, {true, false}, nullptr},   // piped in, keys from the terminal
      {{"-u", "-"}, {false, false}, nullptr},  // a cron job: no key is read
      {{"-u", "-"}, {true, true}, kTerminal},
      {{"-f", "nasa", "-"}, {true, true}, kTerminal},
      {{"-f", "nasa", "-"}, {false, false}, kKeys},
      {{"-", "out"}, {false, false}, kKeys},
      {{"-", "out"}, {true, true}, nullptr},  // asked again, as any name that does not open
      {{"in"}, {false, true}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::optional<UsageError> refusal = StandardInputRefusal(Parsed(c.words), c.streams);
    EXPECT_EQ(refusal ? refusal->message : "", c.refusal ? c.refusal : "");
  }
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    Words words;
    const char* message;
  };
  // The message quotes the option as typed, long or short. Format names are matched with their
  // case, so NASA is refused where nasa is taken. "--qth=" does carry an argument, an empty one,
  // and so gets the empty-name message rather than the one "--format" gets for lacking an
  // argument.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-V"}, "invalid option -- 'V'"},
      {{"--help=x"}, "option '--help' doesn't allow an argument"},
      {{"--update=yes", "in"}, "option '--update' doesn't allow an argument"},
      {{"--format"}, "option '--format' requires an argument"},
      {{"-q"}, "option requires an argument -- 'q'"},
      {{"-f", "xml", "in"}, "invalid argument 'xml' for '-f' (nasa, amsat or auto)"},
      {{"--format=NASA", "in"}, "invalid argument 'NASA' for '--format' (nasa, amsat or auto)"},
      {{"a", "b", "c", "d"}, "extra operand 'd'"},
      {{"-u"}, "missing INPUT: name the element sets (\"-\" for standard input)"},
      {{"-q", "qthc.dat"}, "missing INPUT: name the element sets (\"-\" for standard input)"},
      {{"-u", ""}, "empty name for INPUT"},
      {{"-u", "in", ""}, "empty name for OUTPUT"},
      {{"-f", "nasa", "in", "out", ""}, "empty name for OLD"},
      {{"--qth=", "in"}, "empty name for '--qth'"},
      {{"-q", "", "in"}, "empty name for '-q'"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCommandLine(c.words);
    // ASSERT stops the test here, since std::get on the other alternative below would throw.
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.message;
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
  }
  EXPECT_EQ(UsageErrorReport({"unrecognized option '--bogus'"}),
            (std::array<std::string, 2>{"solvarra: unrecognized option '--bogus'",
                                        "Try 'solvarra --help' for more information."}));
}

// A run by hand on a terminal waits for another run's lock as long as the
// user lets it; one that nobody watches (no terminal, or the options
// answer) waits at most its limit, 60 s unless a test shortens it.
TEST(RunConfigTest, OnlyAWatchedRunByHandWaitsForALockWithoutLimit) {
  using std::chrono::milliseconds;
  CommandLine by_hand;
  CommandLine by_options;
  by_options.mode = RunMode::kUpdate;
  struct Case {
    const CommandLine& line;
    bool has_terminal;
    std::optional<milliseconds> shortened;
    std::optional<milliseconds> limit;
  };
  // The 5 ms shorten only a limit that exists: the watched run by hand stays without one, while
  // the options run without a terminal goes from 60,000 ms to 5.
  const Case cases[] = {
      {by_hand, true, std::nullopt, std::nullopt},
      {by_hand, true, milliseconds(5), std::nullopt},
      {by_hand, false, std::nullopt, milliseconds(60'000)},
      {by_options, true, std::nullopt, milliseconds(60'000)},
      {by_options, false, milliseconds(5), milliseconds(5)},
  };
  for (const Case& c : cases) {
    RunConfig config = ConfigFor(c.line, {.has_terminal = c.has_terminal}, c.shortened);
    EXPECT_EQ(config.lock_wait_limit, c.limit) << c.has_terminal << " " << c.line.AnswersGiven();
  }
}

}  // namespace
}  // namespace solvarra::run
