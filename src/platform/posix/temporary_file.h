// The new file's temporary name, removed at every end but the commit, also
// when a signal ends the process, as git's tempfile.c does for its files.
//
// A temporary name goes through these states:
// - none: no name leads to the new file (an unnamed file, or none yet);
// - registered: a name leads to it; the commit's error paths and Discard
//   remove it, and so does the rescue of a signal that ends the process;
// - forgotten: renamed over the output, or removed; nothing is left to do.
// There is at most one at a time: a run makes one new file.
#pragma once

namespace solvarra::platform {

// Registers `path` (copied) as the name to remove should a signal end the
// process. A path longer than the system's paths cannot be registered; no
// such name can be made either.
void RegisterTemporaryFile(const char* path);
// The name was renamed or removed.
void ForgetTemporaryFile();
// Removes the registered name, with async-signal-safe calls only: called
// from the handler of a signal that ends the process.
void RemoveTemporaryFileInSignal();

}  // namespace solvarra::platform
