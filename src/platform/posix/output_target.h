// Where the output's name leads: symbolic links are followed to the file at
// the end of the chain, which is the one replaced, but a name that stands for
// an open descriptor of this process (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link to one) is never followed to the file behind
// the descriptor: that file is written as the descriptor is open on it, and
// never replaced. Another process's descriptor (/proc/PID/fd/N) on a regular
// file leads to that file, replaced as any other; on anything else (a pipe,
// a terminal) it is opened anew and written through.
#pragma once

#include <sys/stat.h>

#include <string>

namespace solvarra::platform {

struct OutputTarget {
  enum class Kind {
    kMissing,     // nothing there: the file to create
    kExisting,    // a file, device or FIFO; `info` is its status
    kDescriptor,  // a descriptor's name: written through the descriptor
  };
  Kind kind = Kind::kMissing;
  std::string path;  // the name at the end of the chain of links
  struct stat info {};
  // For kDescriptor: this process's descriptor the name stands for, or -1
  // for another process's (no regular file), opened anew through `path`.
  int descriptor = -1;
};

// Follows `name` as described above. A dangling link leads to the file to
// create, as a shell's `>` does. A loop, or a longer chain than the kernel
// follows, ends the run (location "create NAME"), as does a name that
// cannot be looked up.
OutputTarget FindOutputTarget(const std::string& name);

// The directory part of `path` ("." for none) and the name after it.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

}  // namespace solvarra::platform
