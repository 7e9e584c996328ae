/*
 * Checks the one-line report of a failed file operation: which number it carries, and whether its
 * words come from the system or from the program.
 */
#include "end/io_error.h"

#include <gtest/gtest.h>

namespace solvarra::end {
namespace {

TEST(IoErrorTest, TheReportTellsTheNumberAndWordsOfTheSystemOrOfTheProgram) {
  struct Case {
    IoError error;
    std::string report;
  };
  // The number is padded to three digits, so 13 shows as 013 while 1176 keeps its four. Where the
  // system gives no words, "Error" and the number stand in.
  const Case cases[] = {
      {IoError::OfSystem(13, "Permission denied"),
       "Runtime error 013 at create KEPC.NEW: Permission denied.\n"},
      {IoError::OfSystem(1176, ""), "Runtime error 1176 at create KEPC.NEW: Error 1176.\n"},
      // A full disk is 101 whatever the system's number for it.
      {IoError::Own(ErrorKind::kDiskFull, 28),
       "Runtime error 101 at create KEPC.NEW: No space left on device.\n"},
      {IoError::Own(ErrorKind::kFileNotOpen),
       "Runtime error 103 at create KEPC.NEW: File not open.\n"},
      {IoError::Own(ErrorKind::kOutputIsInput),
       "Runtime error 110 at create KEPC.NEW: Output file is the input file.\n"},
      {IoError::Own(ErrorKind::kQthFileIsOutput),
       "Runtime error 111 at create KEPC.NEW: QTH file is the output file.\n"},
      {IoError::Own(ErrorKind::kIsTerminal),
       "Runtime error 112 at create KEPC.NEW: Is a terminal.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoErrorReport(c.error, "create KEPC.NEW"), c.report);
  }
  // The system's own 28 stays readable beside the reported 101.
  EXPECT_EQ(IoError::Own(ErrorKind::kDiskFull, 28).system_number(), 28);
}

}  // namespace
}  // namespace solvarra::end
