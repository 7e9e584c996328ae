/*
 * Drives the questions for the input, output, old and QTH files through whole runs over files in
 * memory, then reads how the run ended, the names kept in its state and the rows and colours of
 * the screen. Words given to a run fill the first three names in order; a name that is missing or
 * refused is asked for at a prompt. A script of keys that ends in q gets past the prompts and
 * quits at the mode question. A shorter one runs out at a prompt, which then shows ^C and stays on
 * screen for the checks.
 */
#include "run/file_selection.h"

#include <gtest/gtest.h>

#include "support/memory_session.h"
#include "support/screen_text.h"

namespace solvarra::run {
namespace {

using end::EndKind;
using end::RunEnd;

using console::kBlack;
using console::kBlue;
using console::kCyan;
using console::kRed;
using console::kYellow;
using testing::Attr;
using testing::AttributeAt;
using testing::RowTrimmed;

// Runs over files in memory.
class FileSelectionTest : public ::testing::Test {
 protected:
  // In keys, \r is Enter. A test may call this several times: files and links put into the session
  // stay for the next run.
  RunEnd Run(std::vector<std::string> words, std::string_view keys) {
    return session_.Run(std::move(words), keys);
  }
  // Only the right side is trimmed: the header rows keep their 19 leading spaces, while a prompt
  // answered with Enter alone loses its last space.
  std::string Row(int row) { return RowTrimmed(session_.screen(), row); }
  // Rows from `first` on, as many as `expected` holds.
  std::vector<std::string> Rows(int first, const std::vector<std::string>& expected) {
    std::vector<std::string> rows;
    for (int row = first; row < first + static_cast<int>(expected.size()); ++row) {
      rows.push_back(Row(row));
    }
    return rows;
  }
  RunState& state() { return session_.state(); }
  testing::MemoryFileSystem& files() { return session_.files(); }
  testing::MemorySession session_;
};

TEST_F(FileSelectionTest, PromptsForEveryMissingNameAndAppliesTheDefaults) {
  struct Case {
    std::vector<std::string> words;
    std::string keys;  // answers, then Q at the mode question
    std::string input, output, old_file;
  };
  // Each name missing from the words takes one answer. Without words there are four: in the first
  // row elements.txt, then Enter for the output, old and QTH defaults. The QTH name does not come
  // from a word, so the row with four words still needs one \r, and its fourth word goes unused.
  const Case cases[] = {
      {{}, "elements.txt\r\r\r\rq", "elements.txt", "KEPC.NEW", "KEPC.DAT"},
      {{"elements.txt"}, "out.new\rKEPC.DAT\rqthc.dat\rq", "elements.txt", "out.new", "KEPC.DAT"},
      {{"elements.txt", "out.new"}, "\r\rq", "elements.txt", "out.new", "KEPC.DAT"},
      {{"elements.txt", "out.new", "KEPC.DAT", "ignored"},
       "\rq",
       "elements.txt",
       "out.new",
       "KEPC.DAT"},
      {{}, "\r\r\r\rq", "", "KEPC.NEW", "KEPC.DAT"},  // Enter alone: standard input
  };
  for (const Case& c : cases) {
    RunEnd end = Run(c.words, c.keys);
    EXPECT_EQ(end.kind, EndKind::kQuit) << c.keys;
    // Nothing left over shows that the run asked just as many questions as the script answers.
    EXPECT_EQ(session_.terminal().KeysLeft(), 0u) << c.keys;
    EXPECT_EQ(state().input_file_name, c.input);
    EXPECT_EQ(state().output_file_name, c.output);
    EXPECT_EQ(state().old_file_name, c.old_file);
    EXPECT_EQ(state().qth_file_name, "qthc.dat");
  }
}

TEST_F(FileSelectionTest, PromptsAreCyanAndTypedAnswersYellowOnTheNormalBackground) {
  Run({}, "elements.txt\r");  // the script ends at the output prompt
  EXPECT_EQ(Row(4), "Enter input file name: elements.txt");
  EXPECT_EQ(Row(5), "Enter output file name (default KEPC.NEW): ^C");
  EXPECT_EQ(AttributeAt(session_.screen(), 1, 4), Attr(kCyan, kBlack));
  // "Enter input file name: " is 23 characters long, so the answer starts at column 24, counting
  // from 1.
  EXPECT_EQ(AttributeAt(session_.screen(), 24, 4), Attr(kYellow, kBlack));
  EXPECT_EQ(AttributeAt(session_.screen(), 1, 5), Attr(kCyan, kBlack));
}

TEST_F(FileSelectionTest, AFileThatDoesNotOpenIsAskedForAgainInRed) {
  Run({"missing.txt"}, "also missing\r");
  EXPECT_EQ(Row(4), "Input file \"missing.txt\" not found");
  EXPECT_EQ(AttributeAt(session_.screen(), 1, 4), Attr(kRed, kBlack));
  EXPECT_EQ(Row(5), "Enter input file name: also missing");
  EXPECT_EQ(Row(6), "Input file \"also missing\" not found");
  EXPECT_EQ(Row(7), "Enter input file name: ^C");
}

TEST_F(FileSelectionTest, OldAndQthFilesRetryWithTheirDefaults) {
  files().Put("station.qth", testing::QthFile("20"));
  // The third word is not found because its leading space counts as part of the name. Enter then
  // takes KEPC.DAT, "none" is refused as the QTH file, station.qth is accepted and q quits.
  RunEnd end = Run({"elements.txt", "out.new", " KEPC.DAT"}, "\rnone\rstation.qth\rq");
  EXPECT_EQ(end.kind, EndKind::kQuit);
  EXPECT_EQ(state().old_file_name, "KEPC.DAT");
  EXPECT_EQ(state().qth_file_name, "station.qth");
}

TEST_F(FileSelectionTest, RetryMessagesNameTheFileAsTyped) {
  // The script stops short of an accepted QTH file: past it, the header would stand on rows 4 and
  // 5.
  Run({"elements.txt", "out.new", " KEPC.DAT"}, "\rnone\r");
  EXPECT_EQ(Row(4), "Old Keplerian file \" KEPC.DAT\" not found");
  EXPECT_EQ(Row(5), "Enter old keplerian file name (default KEPC.DAT):");  // answered with Enter
  EXPECT_EQ(Row(6), "Enter QTH file name (default QTHC.DAT): none");
  EXPECT_EQ(Row(7), "QTH file \"none\" not found");
  EXPECT_EQ(Row(8), "Enter QTH file name (default QTHC.DAT): ^C");
}

TEST_F(FileSelectionTest, TypedNamesAreUsedWhole) {
  std::string long_name = std::string(85, 'n');
  Run({"elements.txt"}, long_name + "\r\r\rq");
  EXPECT_EQ(state().output_file_name, long_name);
}

TEST_F(FileSelectionTest, TheHeaderShowsTheNamesAsAppliedAndTheFreeSlots) {
  Run({"elements.txt"}, "\r\r\rq");
  EXPECT_EQ(Row(2), std::string(19, ' ') + "Input file = elements.txt");
  EXPECT_EQ(Row(3), std::string(19, ' ') + "Output file = KEPC.NEW");
  EXPECT_EQ(Row(4), std::string(19, ' ') + "Old Keplerian file = KEPC.DAT");
  EXPECT_EQ(Row(5), std::string(19, ' ') + "Satellites remaining = 14");
  EXPECT_EQ(AttributeAt(session_.screen(), 20, 2), Attr(kCyan, kBlack));
  EXPECT_EQ(AttributeAt(session_.screen(), 20, 5), Attr(kCyan, kBlue));
  // "Satellites remaining = " takes 23 columns from column 20, which puts the number at 43.
  EXPECT_EQ(AttributeAt(session_.screen(), 43, 5), Attr(kYellow, kBlue));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row).find("qthc"), std::string::npos);
}

TEST_F(FileSelectionTest, CommandLineWordsAreTakenWhole) {
  // Both files exist, so a name cut to 80 characters would open as well; only the name in the
  // state tells the two apart.
  files().Put(std::string(80, 'e'), "");
  files().Put(std::string(90, 'e'), "");
  RunEnd end = Run({std::string(90, 'e')}, "\r\r\rq");
  EXPECT_EQ(end.kind, EndKind::kQuit);
  EXPECT_EQ(state().input_file_name, std::string(90, 'e'));
}

TEST_F(FileSelectionTest, TheTerminalAndDirectoriesAreNotFilesToRead) {
  files().MakeDirectory("folder");
  // Makes Enter alone at the input prompt a refusal; when standard input is no terminal, the same
  // answer is accepted as standard input.
  session_.standard_input_is_terminal = true;
  // The keys run out at the last QTH prompt, so the prompts stay on screen.
  Run({}, "\rfolder\relements.txt\r\rfolder\r\rfolder\r");
  EXPECT_EQ(state().input_file_name, "elements.txt");
  const std::vector<std::string> expected = {
      "Enter input file name:",
      "Input file \"\" not found",
      "Enter input file name: folder",
      "Input file \"folder\" not found",
      "Enter input file name: elements.txt",
      "Enter output file name (default KEPC.NEW):",
      "Enter old keplerian file name (default KEPC.DAT): folder",
      "Old Keplerian file \"folder\" not found",
      "Enter old keplerian file name (default KEPC.DAT):",
      "Enter QTH file name (default QTHC.DAT): folder",
      "QTH file \"folder\" not found",
      "Enter QTH file name (default QTHC.DAT): ^C",
  };
  EXPECT_EQ(Rows(4, expected), expected);
}

// The output would replace the input while it is read. The red line comes
// right below the name, then the question again (the keys run out there).
TEST_F(FileSelectionTest, AnOutputNameThatLeadsToTheInputFileIsAskedForAgain) {
  testing::MemoryFileSystem& files = this->files();
  // Four more names for one file: comparing the names as text would let each of them through.
  for (const char* name : {"symbolic.txt", "hard.txt", "./elements.txt", "/dev/stdin"}) {
    files.Link("elements.txt", name);
  }
  files.StandardInputFrom("elements.txt");
  const std::string prompt = "Enter output file name (default KEPC.NEW): ";
  struct Case {
    std::vector<std::string> words;
    std::string keys;
    // Row 4 when the output is given as a word, 5 when it is typed below its own prompt, 6 when
    // the input was typed too.
    int red_row;
    std::string name;  // as refused
  };
  const Case cases[] = {
      {{"elements.txt", "elements.txt"}, "", 4, "elements.txt"},
      {{"elements.txt"}, "./elements.txt\r", 5, "./elements.txt"},
      {{"elements.txt", "symbolic.txt"}, "", 4, "symbolic.txt"},
      {{"elements.txt", "hard.txt"}, "", 4, "hard.txt"},
      {{}, "\r/dev/stdin\r", 6, "/dev/stdin"},  // the input is standard input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.words, c.keys);
    EXPECT_EQ(Row(c.red_row), "Output file \"" + c.name + "\" is the input file");
    EXPECT_EQ(AttributeAt(session_.screen(), 1, c.red_row), Attr(kRed, kBlack));
    EXPECT_EQ(Row(c.red_row + 1), prompt + "^C");
    EXPECT_EQ(AttributeAt(session_.screen(), 1, c.red_row + 1), Attr(kCyan, kBlack));
  }
  // The answer after the refusal is taken; the old file may be the output.
  EXPECT_EQ(Run({"elements.txt", "elements.txt", "KEPC.DAT"}, "\r\rq").kind, EndKind::kQuit);
  // The first Enter answered the repeated question with the default; the third word still served
  // as the old file, and the second Enter was for the QTH file.
  EXPECT_EQ(state().output_file_name, "KEPC.NEW");
  EXPECT_EQ(Run({"elements.txt", "KEPC.DAT", "KEPC.DAT"}, "\rq").kind, EndKind::kQuit);
  EXPECT_EQ(state().output_file_name, "KEPC.DAT");
}

// `solvarra nasa.txt qthc.dat` would replace the station's file.
TEST_F(FileSelectionTest, AQthFileThatIsTheOutputFileIsAskedForAgain) {
  files().Put("station.qth", testing::QthFile("20"));
  std::string station = files().Contents("qthc.dat");
  // Enter takes the default qthc.dat, which the second word has already made the output.
  Run({"elements.txt", "qthc.dat", "KEPC.DAT"}, "\r");
  const std::vector<std::string> expected = {
      "Enter QTH file name (default QTHC.DAT):",
      "QTH file \"qthc.dat\" is the output file",
      "Enter QTH file name (default QTHC.DAT): ^C",
  };
  EXPECT_EQ(Rows(4, expected), expected);
  EXPECT_EQ(AttributeAt(session_.screen(), 1, 5), Attr(kRed, kBlack));
  EXPECT_EQ(Run({"elements.txt", "qthc.dat", "KEPC.DAT"}, "\rstation.qth\rq").kind, EndKind::kQuit);
  EXPECT_EQ(state().qth_file_name, "station.qth");
  EXPECT_EQ(files().Contents("qthc.dat"), station);
}

// A name cut at the line's limit is not the file meant, and would replace it.
TEST_F(FileSelectionTest, AnOutputNameLongerThanTheLineIsAskedForAgainWithTheBell) {
  const std::string prompt = "Enter output file name (default KEPC.NEW): ";
  // One character more than the 126 kept: it rings the bell, and the name is refused rather than
  // used cut.
  Run({"elements.txt"}, std::string(127, 'o') + "\r");
  EXPECT_EQ(session_.screen().BellCount(), 1u);
  // The prompt and the 126 characters kept fill two rows and 9 columns.
  EXPECT_EQ(Row(6), std::string(9, 'o'));
  EXPECT_EQ(Row(7), "Output file name is longer than 126 characters");
  EXPECT_EQ(AttributeAt(session_.screen(), 1, 7), Attr(kRed, kBlack));
  EXPECT_EQ(Row(8), prompt + "^C");

  std::string longest(126, 'p');
  EXPECT_EQ(Run({"elements.txt"}, longest + "\r\r\rq").kind, EndKind::kQuit);
  EXPECT_EQ(state().output_file_name, longest);
  // The count is that of the latest run alone: 126 characters just fit, and the bell of the run
  // before is not carried over.
  EXPECT_EQ(session_.screen().BellCount(), 0u);
  // The files to be read take the name as kept, after the bell.
  Run({}, std::string(127, 'i') + "\r");
  EXPECT_EQ(session_.screen().BellCount(), 1u);
  EXPECT_EQ(state().input_file_name, std::string(126, 'i'));
}

// With no descriptor left, every name would fail to open: asking again
// would never end.
TEST_F(FileSelectionTest, AnOpenThatFailsForWantOfResourcesEndsTheRunWithTheIoError) {
  const end::IoError too_many = end::IoError::OfSystem(24, "Too many open files");
  session_.files().Fail(testing::Fault(testing::FileOperation::kOpen, too_many)
                            .OnFile("elements.txt")
                            .ForWantOfResources());
  // No keys are given, so asking again would end the run as a break and not with this error.
  RunEnd end = Run({"elements.txt"}, "");
  EXPECT_EQ(end.kind, EndKind::kIoError);
  EXPECT_EQ(end.error, too_many);
  EXPECT_EQ(end.location, "open elements.txt");
}

}  // namespace
}  // namespace solvarra::run
