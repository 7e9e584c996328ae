// What the answers of a source mean to the user: the reason line of a
// download that gave no element-set file, and where a redirect leads.
#pragma once

#include <string>
#include <string_view>

#include "run/download.h"

namespace solvarra::run {

// Where a redirect's Location leads from `base`: an absolute address as it
// stands, one from the root or relative to the base's folder resolved.
std::string ResolveLocation(std::string_view base, std::string_view location);

// Why the answer to a request is no element-set file, as its reason line
// tells it after the address: the HTTP status where there is one, what it
// means and what to do; `stall_seconds` is the downloader's stall limit.
std::string DownloadFailureDetail(const DownloadResult& result, int stall_seconds);

}  // namespace solvarra::run
