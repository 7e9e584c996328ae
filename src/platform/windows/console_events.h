// The console's control events during a run, the Windows form of the POSIX
// signals that end one. Ctrl-C is the break; Ctrl-Break ends the run as
// SIGINT does without a handler (status 130); closing the console window,
// logoff and shutdown end it as SIGTERM does (status 143).
//
// The system calls the handler on a thread of its own. It only sets the
// flag, wakes the run's waits (WakeEvent) and cancels a read or write that
// the run's thread waits in, again and again until the run has taken note,
// so that a wait begun just after a look at the flag is cut short too. After
// a close, logoff or shutdown the system ends the process as soon as the
// handler returns, so the handler then waits for the run to end by itself:
// main returns, and exiting ends the handler's thread with the process.
#pragma once

#include <windows.h>

#include "console/terminal.h"

namespace solvarra::platform {

using console::EndRequest;

// The signal numbers the run's ends are given, so that the exit status is
// the one a POSIX shell shows for them.
inline constexpr int kBreakSignal = 2;         // SIGINT: 130
inline constexpr int kTerminationSignal = 15;  // SIGTERM: 143

// Clears the flags and installs the handler; call on the run's thread.
// Safe to call again, as the terminal that follows another does.
void InstallControlHandler();
// Takes the handler away again; later events get the system's default.
void RemoveControlHandler();

// A termination, else a break, that arrived and was not yet acted on. Tells
// the handler that the run has seen it.
EndRequest PendingControlEnd();

// Signalled from the first control event on: every wait of the run waits on
// it beside what it waits for.
HANDLE WakeEvent();

// What the handler does for one event; false for an event it leaves to the
// next handler. Tests call it directly for the events Wine cannot send.
bool TakeControlEvent(DWORD type);

}  // namespace solvarra::platform
