// Every way a run can end, carried as one small exception type from wherever
// the end is decided to the run driver, which closes the files, and on to the
// one place in main that restores the terminal, reports the end and returns
// the exit status.
#pragma once

#include <optional>
#include <string>

#include "end/io_error.h"

namespace solvarra::end {

// The exit status of a failure found in the data: EX_DATAERR of sysexits.h,
// so that a script can tell it from success.
inline constexpr int kDataErrorStatus = 65;
// The exit status of a command line that cannot be run: EX_USAGE.
inline constexpr int kUsageStatus = 64;
// The exit status of a run that gave up waiting for another run's lock:
// EX_TEMPFAIL, so that a scheduled run can be tried again later.
inline constexpr int kBusyStatus = 75;
// The exit status of an input that could not be downloaded: EX_UNAVAILABLE.
inline constexpr int kUnavailableStatus = 69;

enum class EndKind {
  kNormal,       // the run went through to its closing message
  kQuit,         // the user answered Q at the mode question
  kDataFailure,  // a reader or the QTH year found bad data and said so on screen: 65
  kIoError,      // a file or console operation failed: the I/O error report
  kBreak,        // Ctrl-C: "^C" was written, status 255
  kSignal,       // SIGTERM or SIGHUP: status 128 + signal
  kUsageError,   // the command line left open a question nobody can answer: 64
  kBusy,         // another run held the file for longer than the wait may last: 75
  kUnavailable,  // the input's address gave no element-set file: 69
};

struct RunEnd {
  EndKind kind = EndKind::kNormal;
  int signal_number = 0;  // for kSignal
  end::IoError error;     // for kIoError
  std::string location;   // failing operation and file, for kIoError
  // Why the run ended, in one line as the screen gives it, for standard
  // error: a data failure's message, a usage error's refusal.
  std::string reason;
  // A second failure met while undoing the first (writing an earlier file's
  // bytes back), reported after it.
  std::optional<end::IoError> undo_error;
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
  static RunEnd Unavailable(std::string why) {
    RunEnd end = Of(EndKind::kUnavailable);
    end.reason = std::move(why);
    return end;
  }
  static RunEnd IoError(end::IoError error, std::string where) {
    RunEnd failure = Of(EndKind::kIoError);
    failure.error = std::move(error);
    failure.location = std::move(where);
    return failure;
  }
  static RunEnd Busy(std::string why) {
    RunEnd end = Of(EndKind::kBusy);
    end.reason = std::move(why);
    return end;
  }
  static RunEnd Break() { return Of(EndKind::kBreak); }
  static RunEnd Signal(int signal_number) {
    RunEnd signalled = Of(EndKind::kSignal);
    signalled.signal_number = signal_number;
    return signalled;
  }

  // The process exit status that belongs to this end.
  int ExitStatus() const {
    switch (kind) {
      case EndKind::kIoError:
        return error.Number();
      case EndKind::kBreak:
        return 255;
      case EndKind::kSignal:
        return 128 + signal_number;
      case EndKind::kDataFailure:
        return kDataErrorStatus;
      case EndKind::kUsageError:
        return kUsageStatus;
      case EndKind::kBusy:
        return kBusyStatus;
      case EndKind::kUnavailable:
        return kUnavailableStatus;
      default:
        return 0;
    }
  }

 private:
  static RunEnd Of(EndKind kind) {
    RunEnd end;
    end.kind = kind;
    return end;
  }
};

}  // namespace solvarra::end
