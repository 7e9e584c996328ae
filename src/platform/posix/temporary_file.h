// The new file's temporary name, removed at every end but the commit, also
// when a signal ends the process, as git's tempfile.c does for its files.
//
// A temporary name goes through these states:
// - none: no name leads to the new file (an unnamed file, or none yet);
// - registered: a name leads to it; the commit's error paths and Discard
//   remove it, and so does the cleanup this file registers with the signal
//   handlers (signals.h), run by a signal that ends the process or at exit;
// - forgotten: renamed over the output, or removed; nothing is left to do.
// A name is made and registered with every signal held back, so that no
// signal but SIGKILL finds it made and not registered. There is at most one
// at a time: a run makes one new file.
#pragma once

#include <string>

namespace solvarra::platform {

// `.NAME.XXXXXX` beside `target`, the six characters random, made as a new
// file open for writing; -1 with errno when it cannot be made. `path`
// receives its name, which is registered.
int MakeNamedTemporary(const std::string& target, std::string& path);

// Links the unnamed file `fd` to a free `.NAME.XXXXXX` beside `target` and
// registers it; returns 0, or the error number of the failed link.
int LinkUnderTemporaryName(int fd, const std::string& target, std::string& path);

// Removes the registered name `path` (emptied) and forgets it.
void RemoveTemporaryName(std::string& path) noexcept;

// The name was renamed over the output: there is nothing left to remove.
void ForgetTemporaryFile();

}  // namespace solvarra::platform
