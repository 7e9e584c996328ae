// A name that a signal ending the process removes in its handler: a file
// that stands under a temporary name until it is renamed into place. Each
// owner keeps one in static storage (a handler can reach nothing else) and
// registers a cleanup that calls RemoveInSignal (signals.h). Arm and Disarm
// are called with every signal held back (SignalsHeldBack), so that no
// signal but SIGKILL finds the file made and its name not armed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

namespace solvarra::platform {

struct SignalRemovedName {
  volatile std::sig_atomic_t armed = 0;
  int folder = AT_FDCWD;
  char path[PATH_MAX] = {};

  // `path` (copied), relative to the folder descriptor `in_folder`. A path
  // longer than the system's paths cannot be armed; no such name can be made
  // either.
  void Arm(int in_folder, const std::string& name) {
    armed = 0;
    if (name.size() >= sizeof path) return;
    folder = in_folder;
    std::memcpy(path, name.c_str(), name.size() + 1);
    // The name stands before the mark that lets a handler remove it.
    std::atomic_signal_fence(std::memory_order_release);
    armed = 1;
  }
  void Disarm() { armed = 0; }
  // Async-signal-safe: one unlinkat, and nothing once disarmed.
  void RemoveInSignal() const {
    if (armed) ::unlinkat(folder, path, 0);
  }
};

}  // namespace solvarra::platform
