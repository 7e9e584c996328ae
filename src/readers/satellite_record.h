// What the two element-set readers share: the sequence that runs for every
// satellite found in the input, and the record written for a taken one.
//
// A record's 17 lines are written one by one, interleaved with the reading of
// the input, so a failure part-way leaves the lines before it in the file.
//   1      NameToWrite
//   2      the catalog line            from the element set
//   3      the rebased epoch           parsed from the element set's text
//   4-10   the orbital elements        from the element set
//   11-13  retained lines              from the matched old slot, or defaults
//   14     the revolution number       from the element set
//   15-17  retained lines              from the matched old slot, or defaults
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace solvarra::readers {

// The lines of a record that come from the element set, each taken from the
// input in the format's own way. Every call may read further input lines and
// may end the run on bad data.
class ElementSource {
 public:
  virtual ~ElementSource() = default;
  // Writes record line 2.
  virtual void WriteCatalogLine() = 0;
  // The epoch as text in the element-set form YYDDD.DDDDDDDD.
  virtual std::string EpochText() = 0;
  // Writes record lines 4 to 10.
  virtual void WriteElementLines() = 0;
  // Writes record line 14.
  virtual void WriteRevolutionLine() = 0;
};

// For a satellite the reader has found, with SatelliteName and CatalogNumber
// set: asks ShouldIncludeSatellite and, when the satellite is taken, lowers
// FreeSlots and shows it, finds the old slot it refreshes and writes its
// record. The PromptPanel stays active.
void ConvertSatellite(run::RunState& state, ElementSource& source);

// Writes "Error in epoch date" in the active window and colour, and ends the
// run.
[[noreturn]] void FailEpochDate(run::RunState& state);

}  // namespace solvarra::readers
