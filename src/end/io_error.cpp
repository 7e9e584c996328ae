#include "end/io_error.h"

#include <cstdio>

namespace solvarra::end {

namespace {

struct OwnError {
  ErrorKind kind;
  int number;
  const char* words;
};

constexpr OwnError kOwnErrors[] = {
    {ErrorKind::kDiskFull, kDiskFullError, "No space left on device"},
    {ErrorKind::kFileNotOpen, kFileNotOpenError, "File not open"},
    {ErrorKind::kOutputIsInput, kOutputIsInputError, "Output file is the input file"},
    {ErrorKind::kQthFileIsOutput, kQthFileIsOutputError, "QTH file is the output file"},
    {ErrorKind::kIsTerminal, kIsTerminalError, "Is a terminal"},
    {ErrorKind::kIsDirectory, kIsDirectoryError, "Is a directory"},
};

const OwnError* OwnErrorOf(ErrorKind kind) {
  for (const OwnError& own : kOwnErrors) {
    if (own.kind == kind) return &own;
  }
  return nullptr;
}

}  // namespace

int IoError::Number() const {
  const OwnError* own = OwnErrorOf(kind_);
  return own ? own->number : system_number_;
}

std::string IoError::Reason() const {
  const OwnError* own = OwnErrorOf(kind_);
  if (own) return own->words;
  if (!system_words_.empty()) return system_words_;
  return "Error " + std::to_string(system_number_);
}

std::string IoErrorReport(const IoError& error, const std::string& location) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error.Number());
  return "Runtime error " + std::string(number) + " at " + location + ": " + error.Reason() + ".\n";
}

}  // namespace solvarra::end
