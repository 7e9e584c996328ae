// Why a file or console operation failed, in the program's own kinds. Each
// platform turns its system's errors into them and keeps the system's number
// and words beside them for the report; a refusal the program makes itself
// has a number and words of its own, the same on every system.
#pragma once

#include <string>

namespace solvarra::end {

enum class ErrorKind {
  kSystem,           // the system refused: its number and words are the report's
  kDiskFull,         // a write found no room: 101 on every system
  kFileNotOpen,      // an operation on a file that is not open: 103
  kOutputIsInput,    // an option run named the input file as the output
  kQthFileIsOutput,  // an option run named the output file as the QTH file
  kIsTerminal,       // a terminal named as a file to read, or standard input that is one
  kIsDirectory,      // a directory named as a file to read or to write
};

// The report's numbers that are not a system's.
inline constexpr int kDiskFullError = 101;
inline constexpr int kFileNotOpenError = 103;
inline constexpr int kOutputIsInputError = 110;
inline constexpr int kQthFileIsOutputError = 111;
inline constexpr int kIsTerminalError = 112;
inline constexpr int kIsDirectoryError = 113;

class IoError {
 public:
  IoError() = default;
  // A refusal of the system: its own number and words for it.
  static IoError OfSystem(int system_number, std::string system_words) {
    return IoError(ErrorKind::kSystem, system_number, std::move(system_words));
  }
  // One of the program's own kinds; a system's number, when one stands
  // behind it (a full disk), is kept beside it.
  static IoError Own(ErrorKind kind, int system_number = 0) {
    return IoError(kind, system_number, {});
  }

  ErrorKind kind() const { return kind_; }
  // The system's number, 0 for a refusal of the program's own.
  int system_number() const { return system_number_; }
  // The report's number, which is also the exit status: the system's number,
  // or the program's own.
  int Number() const;
  // What went wrong, for the end of the report's line: "Permission denied".
  std::string Reason() const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoError(ErrorKind kind, int system_number, std::string system_words)
      : kind_(kind), system_number_(system_number), system_words_(std::move(system_words)) {}

  ErrorKind kind_ = ErrorKind::kSystem;
  int system_number_ = 0;
  std::string system_words_;
};

// The report's line: "Runtime error 013 at create KEPC.NEW: Permission
// denied." with a line break.
std::string IoErrorReport(const IoError& error, const std::string& location);

}  // namespace solvarra::end
