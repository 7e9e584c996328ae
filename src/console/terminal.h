// The one interface between the run's console and the terminal it runs on:
// ScreenTerminal over a system's window, StreamTerminal over its standard
// input and output when there is none (the systems' devices are in
// src/platform/), and a scripted terminal for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "console/screen.h"

namespace solvarra::console {

// What the platform asks of the run besides keys: a break (Ctrl-C) or a
// termination signal (SIGTERM, SIGHUP).
struct EndRequest {
  enum class Kind { kNone, kBreak, kSignal };
  Kind kind = Kind::kNone;
  int signal_number = 0;
};

// When a frame handed to the terminal must be on the screen.
enum class FrameTiming {
  kWhenDue,    // after a write: may be skipped to keep to the frame rate
  kBeforeKey,  // before a key is read: may wait while a key typed ahead is
               // already there, and is shown before the read would wait
  kNow,        // the run is about to wait for something else, or to end
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Waits for the next key byte. A key without a character code arrives as a
  // zero byte followed by its code. Returns nothing when the wait was cut
  // short by an end request (see PendingEnd).
  virtual std::optional<std::uint8_t> ReadKey() = 0;

  // Hands the current screen to the terminal, to be shown as `timing` says.
  // The screen stays alive until Finish, so a frame put off can be drawn
  // later.
  virtual void Present(const Screen& screen, FrameTiming timing) = 0;

  // A break or signal that arrived and has not been acted upon.
  virtual EndRequest PendingEnd() = 0;

  // Throws away keys typed but not yet read (on a break).
  virtual void DiscardPendingKeys() = 0;

  // Shows the final screen and gives the terminal back in the state it was
  // found in. Safe to call more than once; the destructor calls it too.
  virtual void Finish(const Screen& screen) = 0;

  // The new file went to the stream that the final screen would be written
  // to as text: Finish then gives the terminal back without writing it. A
  // terminal that draws in a window of its own writes nothing there anyway.
  virtual void OmitFinalScreen() {}
};

}  // namespace solvarra::console
