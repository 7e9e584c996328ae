// An input given as a web address: fetched into the user's cache folder,
// politely, and then read as the file it is there. The source is asked at
// most once in two hours for an address; an older copy is asked for again
// with its validators, and an unchanged answer reads the copy. Runs at once
// for one address ask once: the second waits for the first's download.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "report/run_view.h"
#include "run/download.h"

namespace solvarra::run {

// A copy younger than this is read without asking the source.
inline constexpr std::int64_t kFreshCopySeconds = 2 * 60 * 60;
// Redirects followed for one download.
inline constexpr int kRedirectLimit = 5;
// No element-set file comes near this; a larger body is no such file.
inline constexpr std::uint64_t kDownloadByteLimit = std::uint64_t{256} << 20;

// The copy to read, and what the screen says of it.
struct FetchedInput {
  std::unique_ptr<text::ByteSource> source;  // the copy, open, to read as the input file
  std::string note;                          // how it was come by, one line
};

// The cache folder's names for an address: its copy, what is known of the
// copy, and the lock, all after a hash of the address.
std::string CopyNameOf(std::string_view url);
std::string ValidatorsNameOf(std::string_view url);
std::string LockNameOf(std::string_view url);

// Makes sure the cache holds a whole copy of what `url` serves, asking the
// source only when the copy is two hours old or more, and returns it open. Shows
// the download's progress on `view`. Throws end::RunEnd::Unavailable with
// its reason when the copy cannot be had (and says so on `view`), or the
// end a break or signal brings.
FetchedInput FetchUrlInput(const std::string& url, const Downloads& downloads,
                           report::RunView& view);

}  // namespace solvarra::run
