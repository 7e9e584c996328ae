// The AMSAT reader: blocks of 12 labelled lines, each found by its
// "Satellite: " line, with header and footer text around them skipped.
#pragma once

#include <string_view>

#include "readers/satellite_record.h"
#include "text/text_file.h"

namespace solvarra::readers {

// Reads the input to its end, or until no free slot is left, and writes one
// record for every satellite that ShouldIncludeSatellite accepts.
void ConvertAmsatElements(text::TextReader& input, Conversion& conversion);

// The label of a block's first line; the block is found by it.
inline constexpr std::string_view kSatelliteLabel = "Satellite: ";

}  // namespace solvarra::readers
