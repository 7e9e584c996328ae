// The program's version, as --version and the title banner show it. The
// build sets it from the project's version.
#pragma once

#include <string_view>

namespace solvarra::end {

inline constexpr std::string_view kProgramVersion = SOLVARRA_VERSION;

}  // namespace solvarra::end
