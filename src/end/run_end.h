// Every way a run can end, carried as one small exception type from wherever
// the end is decided to the one place in main that closes the files, restores
// the terminal and returns the exit status.
#pragma once

#include <string>

namespace solvarra::end {

// The exit status of a failure found in the data: EX_DATAERR of sysexits.h,
// so that a script can tell it from success.
inline constexpr int kDataErrorStatus = 65;

enum class EndKind {
  kNormal,       // the run went through to its closing message
  kQuit,         // the user answered Q at the mode question
  kDataFailure,  // a reader or the QTH year found bad data and said so on screen: 65
  kIoError,      // the operating system refused a file or console operation
  kBreak,        // Ctrl-C: "^C" was written, status 255
  kSignal,       // SIGTERM or SIGHUP: status 128 + signal
};

struct RunEnd {
  EndKind kind = EndKind::kNormal;
  int code = 0;          // error number for kIoError, signal number for kSignal
  std::string location;  // failing operation and file, for kIoError

  static RunEnd Normal() { return {EndKind::kNormal, 0, {}}; }
  static RunEnd Quit() { return {EndKind::kQuit, 0, {}}; }
  static RunEnd DataFailure() { return {EndKind::kDataFailure, 0, {}}; }
  static RunEnd IoError(int error_number, std::string where) {
    return {EndKind::kIoError, error_number, std::move(where)};
  }
  static RunEnd Break() { return {EndKind::kBreak, 0, {}}; }
  static RunEnd Signal(int signal_number) { return {EndKind::kSignal, signal_number, {}}; }

  // The process exit status that belongs to this end.
  int ExitStatus() const {
    switch (kind) {
      case EndKind::kIoError: return code;
      case EndKind::kBreak: return 255;
      case EndKind::kSignal: return 128 + code;
      case EndKind::kDataFailure: return kDataErrorStatus;
      default: return 0;
    }
  }
};

// Error numbers of the I/O error report that are not the operating system's.
inline constexpr int kDiskFullError = 101;
inline constexpr int kFileNotOpenError = 103;
inline constexpr int kFileNotOpenForInputError = 104;
inline constexpr int kFileNotOpenForOutputError = 105;

}  // namespace solvarra::end
