// Every way a run can end, carried as one small exception type from wherever
// the end is decided to the run driver, which closes the files, and on to the
// one place in main that restores the terminal, reports the end and returns
// the exit status.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace solvarra::end {

// The exit status of a failure found in the data: EX_DATAERR of sysexits.h,
// so that a script can tell it from success.
inline constexpr int kDataErrorStatus = 65;
// The exit status of a command line that cannot be run: EX_USAGE.
inline constexpr int kUsageStatus = 64;

enum class EndKind {
  kNormal,       // the run went through to its closing message
  kQuit,         // the user answered Q at the mode question
  kDataFailure,  // a reader or the QTH year found bad data and said so on screen: 65
  kIoError,      // the operating system refused a file or console operation
  kBreak,        // Ctrl-C: "^C" was written, status 255
  kSignal,       // SIGTERM or SIGHUP: status 128 + signal
  kUsageError,   // the command line left open a question nobody can answer: 64
};

struct RunEnd {
  EndKind kind = EndKind::kNormal;
  int code = 0;          // error number for kIoError, signal number for kSignal
  std::string location;  // failing operation and file, for kIoError
  // Why the run ended, in one line as the screen gives it, for standard
  // error: a data failure's message, a usage error's refusal.
  std::string reason;
  // A second failure met while undoing the first (writing an earlier file's
  // bytes back), reported after it; code 0 when there was none.
  int undo_code = 0;
  std::string undo_location;

  static RunEnd Normal() { return Of(EndKind::kNormal); }
  static RunEnd Quit() { return Of(EndKind::kQuit); }
  static RunEnd DataFailure(std::string why = {}) {
    RunEnd end = Of(EndKind::kDataFailure);
    end.reason = std::move(why);
    return end;
  }
  static RunEnd UsageError(std::string why) {
    RunEnd end = Of(EndKind::kUsageError);
    end.reason = std::move(why);
    return end;
  }
  static RunEnd IoError(int error_number, std::string where) {
    return Of(EndKind::kIoError, error_number, std::move(where));
  }
  static RunEnd Break() { return Of(EndKind::kBreak); }
  static RunEnd Signal(int signal_number) { return Of(EndKind::kSignal, signal_number); }

  // The process exit status that belongs to this end.
  int ExitStatus() const {
    switch (kind) {
      case EndKind::kIoError:
        return code;
      case EndKind::kBreak:
        return 255;
      case EndKind::kSignal:
        return 128 + code;
      case EndKind::kDataFailure:
        return kDataErrorStatus;
      case EndKind::kUsageError:
        return kUsageStatus;
      default:
        return 0;
    }
  }

 private:
  static RunEnd Of(EndKind kind, int code = 0, std::string where = {}) {
    RunEnd end;
    end.kind = kind;
    end.code = code;
    end.location = std::move(where);
    return end;
  }
};

// Error numbers of the I/O error report that are not the operating system's.
inline constexpr int kDiskFullError = 101;
inline constexpr int kFileNotOpenError = 103;

// The report's number for a write that failed with the C library's `error`:
// a full disk is 101, whatever the system's number for it.
inline int WriteErrorNumber(int error) { return error == ENOSPC ? kDiskFullError : error; }

// The system's words for one of its error numbers; the platform gives them,
// as a system's numbers need not be the C library's.
using SystemReason = std::string (*)(int error_number);

// What the error number means, in the system's words, for the end of the
// report's location: "Permission denied". The report's own numbers have
// texts of their own (101 is a full disk, whatever the system calls 101).
// Without `system_reason`, the C library's words.
inline std::string ReasonFor(int error_number, SystemReason system_reason = nullptr) {
  switch (error_number) {
    case kDiskFullError:
      return "No space left on device";
    case kFileNotOpenError:
      return "File not open";
    default:
      return system_reason ? system_reason(error_number) : std::strerror(error_number);
  }
}

// The report's line: "Runtime error 013 at create KEPC.NEW: Permission
// denied." with a line break.
inline std::string IoErrorReport(int error_number, const std::string& location,
                                 SystemReason system_reason = nullptr) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error_number);
  return "Runtime error " + std::string(number) + " at " + location + ": " +
         ReasonFor(error_number, system_reason) + ".\n";
}

}  // namespace solvarra::end
