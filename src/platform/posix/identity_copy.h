// What makes a new file the same file as the one it replaces: its owner,
// group, permissions and extended attributes (the POSIX ACL among them).
#pragma once

#include <sys/stat.h>

#include <string>

namespace solvarra::platform {

// Gives the new file `fd` the owner, group and permissions of the file at
// `path` (whose status is `existing`), then exactly that file's extended
// attributes: one the new file got by itself (an ACL inherited from the
// directory) goes, every one of the old file is copied. False when any of it
// cannot be given: the new file would then not be the same file.
bool TakeOverIdentity(int fd, const std::string& path, const struct stat& existing);

// The permissions a file made without one to replace gets: those a shell's
// `>` gives, 0666 without the umask's bits.
mode_t NewFileMode();

}  // namespace solvarra::platform
