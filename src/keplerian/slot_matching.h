// Deciding which satellites of the input go into the new file and which old
// slot each one refreshes, and keeping the screen current while doing so.
//
// An old slot matches when its catalog key (the first 5 characters of its
// line 2) equals CatalogNumber exactly: same length, same bytes.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace solvarra::keplerian {

// True when the slot's catalog key equals the catalog number exactly.
bool SlotMatches(const SlotTable& table, int slot, std::string_view catalog_number);

// Whether the satellite named `name` (with CatalogNumber set) goes into the
// new file. Update mode lists the name in the PromptPanel and says yes when
// an old slot that has not been refreshed yet matches, marking the first such
// slot "Y", so each old satellite is refreshed once. Reload mode asks
// "Include satellite NAME? " and says yes for Y or y. Leaves the PromptPanel
// active.
bool ShouldIncludeSatellite(run::RunState& state, const text::ShortString& name);

// Sets MatchedSlot (the highest matching slot, 0 for none) and NameToWrite
// (that slot's name, else SatelliteName), highlights every matching slot in
// the ListArea and marks it "Y", and lists NameToWrite in the UpdatedColumn.
// Leaves the PromptPanel active at column 1 of the row it was on.
void FindSlotByCatalog(run::RunState& state);

}  // namespace solvarra::keplerian
