/*
 * Looks a field name up by linear search of the table.
 */
#include "readers/omm/omm_set.h"

namespace solvarra::readers {

std::optional<OmmField> OmmFieldNamed(std::string_view name) {
  for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
    // The cast needs both orders equal: "EPOCH" at index 2 gives kEpoch.
    if (kOmmFieldNames[index] == name) return static_cast<OmmField>(index);
  }
  return std::nullopt;
}

}  // namespace solvarra::readers
