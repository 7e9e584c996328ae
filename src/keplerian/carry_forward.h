// Keeping the old satellites that the input did not refresh.
#pragma once

#include "run/run_state.h"

namespace solvarra::keplerian {

// Writes every old slot that is neither a filler slot nor refreshed, in slot
// order and unchanged, while free slots remain; lists each name in cyan in
// the UpdatedColumn.
void CarryForwardSlots(run::RunState& state);

}  // namespace solvarra::keplerian
