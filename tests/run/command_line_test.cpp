#include "run/command_line.h"

#include <gtest/gtest.h>

namespace solvarra::run {
namespace {

using keplerian::RunMode;
using readers::InputFormat;
using Words = std::vector<std::string>;

CommandLine Parsed(const Words& words) {
  auto parsed = ParseCommandLine(words);
  if (auto* error = std::get_if<UsageError>(&parsed)) ADD_FAILURE() << error->message;
  return std::get_if<CommandLine>(&parsed) ? std::get<CommandLine>(parsed) : CommandLine{};
}

TEST(CommandLineTest, OptionsAnswerTheQuestionsInEveryForm) {
  struct Case {
    Words words;
    std::optional<RunMode> mode;
    std::optional<InputFormat> format;
    bool detect;
    std::optional<std::string> qth;
    Words names;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}, false, {}, {}},
      {{"in", "out", "old"}, {}, {}, false, {}, {"in", "out", "old"}},  // today's run
      {{"-u", "in"}, RunMode::kUpdate, {}, true, {}, {"in"}},  // --update alone finds the format
      {{"--update", "in"}, RunMode::kUpdate, {}, true, {}, {"in"}},
      {{"--up", "in"}, RunMode::kUpdate, {}, true, {}, {"in"}},  // an unambiguous beginning
      {{"in", "-u", "out"}, RunMode::kUpdate, {}, true, {}, {"in", "out"}},  // anywhere
      {{"-u", "-f", "nasa", "in"}, RunMode::kUpdate, InputFormat::kNasa, false, {}, {"in"}},
      {{"-uf", "amsat", "in"}, RunMode::kUpdate, InputFormat::kAmsat, false, {}, {"in"}},
      {{"-famsat", "in"}, {}, InputFormat::kAmsat, false, {}, {"in"}},
      {{"--format=nasa", "in"}, {}, InputFormat::kNasa, false, {}, {"in"}},
      {{"--format", "auto", "in"}, {}, {}, true, {}, {"in"}},
      {{"-q", "station.dat", "in"}, {}, {}, false, "station.dat", {"in"}},
      {{"--qth=my qth", "in"}, {}, {}, false, "my qth", {"in"}},
      {{"-uq", "station.dat", "in"}, RunMode::kUpdate, {}, true, "station.dat", {"in"}},
      {{"-u", "-", "out"}, RunMode::kUpdate, {}, true, {}, {"-", "out"}},  // "-" is a name
      {{"-u", "--", "-in", "--update"}, RunMode::kUpdate, {}, true, {}, {"-in", "--update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    CommandLine line = Parsed(c.words);
    EXPECT_EQ(line.request, CommandLine::Request::kRun);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.format, c.format);
    EXPECT_EQ(line.detect_format, c.detect);
    EXPECT_EQ(line.qth_file, c.qth);
    EXPECT_EQ(line.names, c.names);
  }
}

TEST(CommandLineTest, HelpAndVersionWhereverTheyStand) {
  for (const Words& words : {Words{"-h"}, Words{"--help"}, Words{"in", "--help"},
                             Words{"--version", "--help"}, Words{"-uh"}, Words{"--he"}}) {
    EXPECT_EQ(Parsed(words).request, CommandLine::Request::kHelp) << words.back();
  }
  for (const Words& words : {Words{"--version"}, Words{"in", "out", "--version"}, Words{"--v"}}) {
    EXPECT_EQ(Parsed(words).request, CommandLine::Request::kVersion) << words.back();
  }
  std::string help = HelpText("THE SYSTEM'S PARAGRAPH\n");
  EXPECT_TRUE(help.starts_with("Usage: solvarra [OPTION]... [INPUT [OUTPUT [OLD]]]\n"));
  EXPECT_NE(help.find("Ctrl-C ends the run.\n\nTHE SYSTEM'S PARAGRAPH\n\nExit status:\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(VersionText(), "solvarra 2.4\n");
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    Words words;
    const char* message;
  };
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
      {{"-u"},
       "missing INPUT: with an option that answers a question, name the element sets "
       "(\"-\" for standard input)"},
      {{"-q", "qthc.dat"},
       "missing INPUT: with an option that answers a question, name the "
       "element sets (\"-\" for standard input)"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCommandLine(c.words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.message;
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.message);
  }
  EXPECT_EQ(UsageErrorReport({"unrecognized option '--bogus'"}),
            "solvarra: unrecognized option '--bogus'\n"
            "Try 'solvarra --help' for more information.\n");
}

}  // namespace
}  // namespace solvarra::run
