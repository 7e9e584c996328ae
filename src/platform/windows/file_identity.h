// Which file an open handle is. The volume's serial number and the file's
// index on it are the same for every name that leads to a file, whatever the
// case of its letters or the links on the way. Windows does not always tell
// them: a handle that another program made from a file of its own (Wine's
// standard input from a redirected file) may answer neither the information
// call nor the final path, or give the index with no volume. Such a file may
// still be the one a name leads to, so it is taken as one that may be any
// file with its index, or any file at all.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "text/byte_source.h"

namespace solvarra::platform {

// The volume of an identity whose volume is unknown; no volume's serial
// number, which has 32 bits.
inline constexpr std::uint64_t kUnknownVolume = ~std::uint64_t{0};
// The index of an identity of which nothing is known.
inline constexpr std::uint64_t kUnknownIndex = ~std::uint64_t{0};

// The identity of the open file `handle`: its volume and index, or, as far
// as the system tells, its index alone or nothing (kUnknownVolume, and then
// kUnknownIndex). Nothing for a handle that is no disk file (a pipe, a
// device, the console).
std::optional<text::FileKey> IdentityOfHandle(HANDLE handle);

// Whether two identities may be of the same file: equal ones, and an
// uncertain one with any file it does not rule out.
bool MayBeSameFile(const text::FileKey& a, const text::FileKey& b);

// The path of the file `handle` leads to, symbolic links resolved and its
// name in the case it has on the disk (\\?\C:\Tracking\KEPC.DAT); nothing
// when the system cannot tell it.
std::optional<std::wstring> FinalPathOf(HANDLE handle);

}  // namespace solvarra::platform
