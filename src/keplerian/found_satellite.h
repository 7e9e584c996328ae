// A satellite that a reader found in the input, as the selection sees it.
#pragma once

#include "text/short_string.h"

namespace solvarra::keplerian {

struct FoundSatellite {
  text::ShortString name;            // as the input gives it
  text::ShortString catalog_number;  // compared with the old slots' catalog keys
};

}  // namespace solvarra::keplerian
