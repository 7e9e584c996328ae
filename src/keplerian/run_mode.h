// What a run does with the old file, chosen at the mode question. It lives
// here, below the readers and the run, because the slot matching is where
// the two modes part: an update matches the input against the old slots, a
// reload asks about every satellite.
#pragma once

namespace solvarra::keplerian {

enum class RunMode {
  kUpdate,  // refreshes the old satellites the input names, carries the others forward
  kReload,  // fills the file with the satellites of the input that the user takes
};

}  // namespace solvarra::keplerian
