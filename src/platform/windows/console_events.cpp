#include "platform/windows/console_events.h"

#include <atomic>

namespace solvarra::platform {

namespace {

// How often, and how long at most, the handler cancels the run thread's
// waits until the run has taken note of the event.
constexpr DWORD kCancelIntervalMilliseconds = 20;
constexpr int kCancelAttempts = 100;

std::atomic<bool> g_break_requested{false};
std::atomic<int> g_termination_signal{0};
std::atomic<bool> g_end_seen{false};
HANDLE g_wake_event = nullptr;
HANDLE g_run_thread = nullptr;
bool g_installed = false;

// Cuts short the read or write the run's thread is in, if any, until the run
// has seen the end: it may be just about to begin one.
void CancelRunThreadWaits() {
  for (int attempt = 0; attempt < kCancelAttempts && !g_end_seen.load(); ++attempt) {
    if (g_run_thread) ::CancelSynchronousIo(g_run_thread);
    ::Sleep(kCancelIntervalMilliseconds);
  }
}

BOOL WINAPI OnControlEvent(DWORD type) { return TakeControlEvent(type) ? TRUE : FALSE; }

}  // namespace

bool TakeControlEvent(DWORD type) {
  bool termination = type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT ||
                     type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
  if (type != CTRL_C_EVENT && !termination) return false;
  // Cleared before the flag is set, so that the run, which sets it once it
  // has taken the flag, is never undone by this thread.
  g_end_seen = false;
  if (type == CTRL_C_EVENT) {
    g_break_requested = true;
  } else {
    g_termination_signal = type == CTRL_BREAK_EVENT ? kBreakSignal : kTerminationSignal;
  }
  if (g_wake_event) ::SetEvent(g_wake_event);
  CancelRunThreadWaits();
  // The process ends when the handler returns from these: the run ends
  // first, by itself, and its exit ends this thread.
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && g_installed) ::Sleep(INFINITE);
  return true;
}

void InstallControlHandler() {
  g_break_requested = false;
  g_termination_signal = 0;
  g_end_seen = false;
  if (!g_wake_event) g_wake_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_wake_event) ::ResetEvent(g_wake_event);
  if (!g_run_thread) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                      &g_run_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  if (!g_installed) g_installed = ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
}

void RemoveControlHandler() {
  if (g_installed) ::SetConsoleCtrlHandler(OnControlEvent, FALSE);
  g_installed = false;
}

EndRequest PendingControlEnd() {
  if (int signal_number = g_termination_signal.load()) {
    g_end_seen = true;
    return {EndRequest::Kind::kSignal, signal_number};
  }
  if (g_break_requested.load()) {
    g_end_seen = true;
    return {EndRequest::Kind::kBreak, 0};
  }
  return {};
}

HANDLE WakeEvent() { return g_wake_event; }

}  // namespace solvarra::platform
