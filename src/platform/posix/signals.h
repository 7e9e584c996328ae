// The process's signals during a run. Handlers only set flags that the run
// looks at when a wait or a system call returns, with one exception: a signal
// that would end the process (SIGQUIT, SIGUSR1, a crash ...) gives the
// terminal back and runs the cleanups registered with it (the temporary
// file's removal registers itself) right in its handler, with
// async-signal-safe calls only, and then ends the
// process by that signal's own default action; once the new file stands, such
// a signal (a crash aside) is let pass, and the run ends as its success.
//
// No handler is installed with SA_RESTART, so a signal cuts short whatever
// read, write, open or poll the run waits in, and the run sees it at once.
#pragma once

#include <signal.h>
#include <termios.h>

#include <csignal>
#include <vector>

#include "console/terminal.h"

namespace solvarra::platform {

// The console's names this adapter works with.
using console::EndRequest;

// Installs signal handlers and puts the previous ones back, in reverse order;
// Restore is safe to call twice.
class SignalHandlers {
 public:
  SignalHandlers() = default;
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
  ~SignalHandlers() { Restore(); }

  // Which handlers Restore puts the previous action back for.
  enum class Restoring {
    kAlways,
    // Not when that was the default action: the handler then acts as the
    // default does (a rescue whose rescues are disarmed; after a run whose
    // new file stands, it lets the signal pass, and the process exits with
    // that run's 0), and leaving it saves a system call per signal at the end
    // of every run.
    kUnlessDefault,
  };

  // Handles `signal_number` with `handler`; `flags` are sigaction's.
  void Install(int signal_number, void (*handler)(int), int flags,
               Restoring restoring = Restoring::kAlways);
  void Restore();

 private:
  struct Saved {
    int signal_number;
    struct sigaction previous;
    Restoring restoring;
  };
  std::vector<Saved> saved_;
};

// Clears every flag and installs the run's handlers: SIGINT is the break,
// SIGTERM and SIGHUP end the run, SIGPIPE and SIGXFSZ are ignored (a write to
// a reader that left fails with EPIPE, one past the file-size limit with
// EFBIG), every other signal that would end the process is
// rescued. With `job_control` (a terminal is drawn on) SIGTSTP, SIGCONT and
// SIGWINCH are taken note of too.
void InstallRunSignalHandlers(SignalHandlers& handlers, bool job_control);

// A termination signal, else a break, that arrived and was not yet acted on.
EndRequest PendingSignalEnd();

// From now on a signal that ends the process in its handler writes one line
// on standard error first: "solvarra: ended by signal N; nothing written"
// (after a crash once the new file stands: "...; the new file was written").
// Option runs ask for it: each of their other ends says why too.
void SayWhyFatalSignalsEnd();

// A cleanup that a signal ending the process runs in its handler, and the
// exit runs as a second net: async-signal-safe calls only, and nothing to do
// once what it cleans up is gone. The module that makes a resource registers
// the cleanup of it, once; there is room for kMostSignalCleanups, and false
// tells that there was none left.
using SignalCleanup = void (*)();
inline constexpr int kMostSignalCleanups = 4;
bool RegisterSignalCleanup(SignalCleanup cleanup);

// Once the new file stands under the output's name, the run ends as the
// success it is: from then on a signal that would end the process (SIGQUIT,
// SIGUSR1, SIGALRM ...) no longer does. A crash still ends it.
void MarkNewFileInPlace();

// Holds back every signal while it lives, so that a step of the commit and
// what records it (a name made and registered, a rename and the file marked
// in place, the bytes written over a file) happen as one for every signal but
// SIGKILL. Signals that came meanwhile arrive after, in the state it left.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

// Each returns whether its signal arrived since the last call, and clears it.
bool TakeStopRequest();  // SIGTSTP
bool TakeContinued();    // SIGCONT
bool TakeResize();       // SIGWINCH
// Whether a SIGWINCH is waiting to be taken.
bool ResizePending();

// What the rescue gives back when a signal ends the process: the terminal's
// mode, with default colours, a visible cursor and the cursor below the
// screen. Disarm once the terminal has been restored the ordinary way.
void ArmTerminalRescue(int fd, const termios& saved);
void DisarmTerminalRescue();

// Bytes that give a terminal its default colours and a visible cursor, then
// put the cursor on column 1 of the row below the 80x25 screen (on a terminal
// of exactly 25 rows the line feed scrolls the screen up by one), so that what
// comes next, a shell prompt, stands below the final screen.
inline constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

}  // namespace solvarra::platform
