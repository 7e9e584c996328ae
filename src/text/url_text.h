// Addresses given where a file name goes: telling them apart, and showing a
// long one in a place of fixed width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace solvarra::text {

// Whether `name` is a web address to download: it begins with "https://" or
// "http://" (in any case, as browsers take them).
bool IsUrl(std::string_view name);
// Whether `name` is an https:// address, in any case.
bool IsHttpsUrl(std::string_view name);

// `text` as it stands when it fits in `width` columns; otherwise its start
// and its end with "..." between them, `width` long, the end (where the query
// names what is fetched) given the larger half.
std::string ShortenInMiddle(std::string_view text, std::size_t width);

}  // namespace solvarra::text
