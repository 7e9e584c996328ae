#include "platform/posix/signals.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace solvarra::platform {

namespace {

// The flags the handlers set; the run looks at them when a wait returns.
volatile std::sig_atomic_t g_break_requested = 0;
volatile std::sig_atomic_t g_termination_signal = 0;
volatile std::sig_atomic_t g_window_resized = 0;
volatile std::sig_atomic_t g_stop_requested = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_new_file_in_place = 0;
// Set once for the whole process: whether a signal that ends it says why.
volatile std::sig_atomic_t g_say_why_signals_end = 0;

// What the rescue needs, written before it is armed.
struct TerminalRescue {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
};
TerminalRescue g_terminal_rescue;

// The cleanups registered, each written before the count that lets the
// handlers see it.
struct SignalCleanups {
  SignalCleanup entries[kMostSignalCleanups] = {};
  volatile std::sig_atomic_t count = 0;
};
SignalCleanups g_signal_cleanups;

void RunSignalCleanups() {
  for (std::sig_atomic_t index = 0; index < g_signal_cleanups.count; ++index) {
    g_signal_cleanups.entries[index]();
  }
}

void OnBreak(int) { g_break_requested = 1; }
void OnTermination(int signal_number) { g_termination_signal = signal_number; }
void OnResize(int) { g_window_resized = 1; }
void OnStop(int) { g_stop_requested = 1; }
void OnContinue(int) { g_continued = 1; }

// Appends `text` to `line` at `length`, within `capacity`.
void Append(char* line, std::size_t& length, std::size_t capacity, const char* text) {
  while (*text != '\0' && length < capacity) line[length++] = *text++;
}

// "solvarra: ended by signal N; nothing written" and a line break on
// standard error, built without allocating: the handler may not. The line
// holds no byte of the input, so it needs no caret form.
void WriteSignalReason(int signal_number) {
  char line[96];
  std::size_t length = 0;
  Append(line, length, sizeof line, "solvarra: ended by signal ");
  char digits[12];
  std::size_t count = 0;
  for (unsigned value = static_cast<unsigned>(signal_number); count == 0 || value != 0;
       value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  while (count > 0 && length < sizeof line) line[length++] = digits[--count];
  Append(line, length, sizeof line,
         g_new_file_in_place ? "; the new file was written\n" : "; nothing written\n");
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line, length);
}

// Only async-signal-safe calls. The signal, raised again with its default
// action, is delivered when the handler returns (a crash signal by the
// faulting instruction run again), so the process ends as that signal ends
// it and the shell reports it as usual.
void OnFatalSignal(int signal_number) {
  RunSignalCleanups();
  if (g_terminal_rescue.armed) {
    [[maybe_unused]] ssize_t ignored =
        ::write(g_terminal_rescue.fd, kLeaveScreen, sizeof kLeaveScreen - 1);
    ::tcsetattr(g_terminal_rescue.fd, TCSANOW, &g_terminal_rescue.saved);
  }
  // Below the screen given back, as the run's own reasons stand.
  if (g_say_why_signals_end) WriteSignalReason(signal_number);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A signal that would end the process, other than a crash: once the new file
// stands, the run goes on to its closing message and ends with 0.
void OnRescuedSignal(int signal_number) {
  if (g_new_file_in_place) return;
  OnFatalSignal(signal_number);
}

// Signals whose default action ends the process and that the run does not
// act on itself. Crash signals are handled once: a fault inside the handler
// then ends the process at once.
constexpr int kRescuedSignals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
                                   SIGPROF, SIGSYS,  SIGTRAP, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The second net: a run that leaves through exit() without restoring the
// terminal still gets it back, and what is still registered is cleaned up.
void RescueAtExit() {
  RunSignalCleanups();
  if (!g_terminal_rescue.armed) return;
  g_terminal_rescue.armed = 0;
  [[maybe_unused]] ssize_t ignored =
      ::write(g_terminal_rescue.fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  ::tcsetattr(g_terminal_rescue.fd, TCSAFLUSH, &g_terminal_rescue.saved);
}

void RegisterExitRescue() {
  static const bool registered = std::atexit(RescueAtExit) == 0;
  (void)registered;
}

bool TakeFlag(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

void SignalHandlers::Install(int signal_number, void (*handler)(int), int flags,
                             Restoring restoring) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  Saved saved{signal_number, {}, restoring};
  if (sigaction(signal_number, &action, &saved.previous) == 0) saved_.push_back(saved);
}

void SignalHandlers::Restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    bool was_default =
        (it->previous.sa_flags & SA_SIGINFO) == 0 && it->previous.sa_handler == SIG_DFL;
    if (it->restoring == Restoring::kUnlessDefault && was_default) continue;
    sigaction(it->signal_number, &it->previous, nullptr);
  }
  saved_.clear();
}

void InstallRunSignalHandlers(SignalHandlers& handlers, bool job_control) {
  g_break_requested = 0;
  g_termination_signal = 0;
  g_window_resized = 0;
  g_stop_requested = 0;
  g_continued = 0;
  g_new_file_in_place = 0;
  handlers.Install(SIGINT, OnBreak, 0);
  handlers.Install(SIGTERM, OnTermination, 0);
  handlers.Install(SIGHUP, OnTermination, 0);
  handlers.Install(SIGPIPE, SIG_IGN, 0);
  // A write past the file-size limit then fails with EFBIG, and the run ends
  // with its report and the earlier file, as for a full disk.
  handlers.Install(SIGXFSZ, SIG_IGN, 0);
  // Once the rescues are disarmed, the rescue handler ends the process just
  // as the default action would.
  constexpr auto kUnlessDefault = SignalHandlers::Restoring::kUnlessDefault;
  for (int signal_number : kRescuedSignals) {
    handlers.Install(signal_number, OnRescuedSignal, 0, kUnlessDefault);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    handlers.Install(signal_number, OnRescuedSignal, 0, kUnlessDefault);
  }
  for (int signal_number : kCrashSignals) {
    handlers.Install(signal_number, OnFatalSignal, SA_RESETHAND, kUnlessDefault);
  }
  if (!job_control) return;
  handlers.Install(SIGTSTP, OnStop, 0);
  handlers.Install(SIGCONT, OnContinue, 0);
  handlers.Install(SIGWINCH, OnResize, 0);
}

EndRequest PendingSignalEnd() {
  // A termination signal outranks a break: it also decides the exit status.
  if (int signal_number = g_termination_signal) return {EndRequest::Kind::kSignal, signal_number};
  if (g_break_requested) return {EndRequest::Kind::kBreak, 0};
  return {};
}

bool RegisterSignalCleanup(SignalCleanup cleanup) {
  RegisterExitRescue();
  std::sig_atomic_t count = g_signal_cleanups.count;
  for (std::sig_atomic_t index = 0; index < count; ++index) {
    if (g_signal_cleanups.entries[index] == cleanup) return true;
  }
  if (count == kMostSignalCleanups) return false;
  g_signal_cleanups.entries[count] = cleanup;
  // The entry stands before the count that lets a handler call it.
  std::atomic_signal_fence(std::memory_order_release);
  g_signal_cleanups.count = count + 1;
  return true;
}

void MarkNewFileInPlace() { g_new_file_in_place = 1; }

void SayWhyFatalSignalsEnd() { g_say_why_signals_end = 1; }

SignalsHeldBack::SignalsHeldBack() {
  sigset_t all;
  sigfillset(&all);
  held_ = ::sigprocmask(SIG_BLOCK, &all, &previous_) == 0;
}

SignalsHeldBack::~SignalsHeldBack() {
  if (held_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool TakeStopRequest() { return TakeFlag(g_stop_requested); }
bool TakeContinued() { return TakeFlag(g_continued); }
bool TakeResize() { return TakeFlag(g_window_resized); }
bool ResizePending() { return g_window_resized != 0; }

void ArmTerminalRescue(int fd, const termios& saved) {
  RegisterExitRescue();
  g_terminal_rescue.armed = 0;
  g_terminal_rescue.fd = fd;
  g_terminal_rescue.saved = saved;
  g_terminal_rescue.armed = 1;
}

void DisarmTerminalRescue() { g_terminal_rescue.armed = 0; }

}  // namespace solvarra::platform
