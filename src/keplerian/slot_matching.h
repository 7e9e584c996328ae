// Deciding which satellites of the input go into the new file and which old
// slot each one refreshes.
//
// An old slot matches when its catalog key (the first 5 characters of its
// line 2) equals the satellite's catalog number exactly: same length, same
// bytes.
#pragma once

#include <string_view>

#include "keplerian/found_satellite.h"
#include "keplerian/run_mode.h"
#include "keplerian/slot_table.h"
#include "report/display.h"

namespace solvarra::keplerian {

// Whether the satellite goes into the new file. An update lists it and says
// yes when an old slot that has not been refreshed yet matches, marking the
// first such slot refreshed, so each old satellite is refreshed once. A
// reload asks.
bool ShouldIncludeSatellite(SlotTable& table, RunMode mode, report::Display& display,
                            const FoundSatellite& satellite);

// For a satellite that cannot be written (its catalog number has no
// five-character form): an update lists it as one that matches no slot; a
// reload says on one line that it is not offered, `reason` saying why, and
// asks nothing.
void PassOverSatellite(RunMode mode, report::Display& display, const FoundSatellite& satellite,
                       std::string_view reason);

// The old slot that a taken satellite refreshes, and the name its record gets.
struct SlotMatch {
  int slot = 0;                     // the highest matching slot, 0 for none
  text::ShortString name_to_write;  // that slot's name, else the satellite's
};

// Marks every matching slot refreshed and highlights it, lists the name to
// write among the updated satellites and returns the match.
SlotMatch FindSlotByCatalog(SlotTable& table, report::Display& display,
                            const FoundSatellite& satellite);

}  // namespace solvarra::keplerian
