// What the two element-set readers share: what they convert with, the
// sequence that runs for every satellite found in the input, and the record
// written for a taken one.
//
// A record's 17 lines are written one by one, interleaved with the reading of
// the input:
//   1      the name to write           from the matched old slot, else the input
//   2      the catalog line            from the element set
//   3      the rebased epoch           parsed from the element set's text
//   4-10   the orbital elements        from the element set
//   11-13  retained lines              from the matched old slot, or defaults
//   14     the revolution number       from the element set
//   15-17  retained lines              from the matched old slot, or defaults
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "epoch/element_age.h"
#include "keplerian/found_satellite.h"
#include "keplerian/run_mode.h"
#include "keplerian/slot_table.h"
#include "report/display.h"
#include "text/line_sink.h"

namespace solvarra::readers {

// What the conversion of one input works with and on.
struct Conversion {
  keplerian::SlotTable& slot_table;  // the old slots: matched, marked refreshed
  text::LineSink& output;            // the new file's lines
  report::Display& display;
  int& free_slots;  // counts down as satellites are taken
  double qth_year = 0.0;
  keplerian::RunMode run_mode = keplerian::RunMode::kReload;
  int sets_found = 0;  // element sets the reader found, taken or not
  // The latest epoch year written (two digits, as the sets give it); below 0
  // while none was.
  double latest_epoch_year = -1;
  // The QTH file's name, for the advice when a set is older than its year.
  std::string qth_file_name{};
  // Each record written, its name and its set's own epoch, in order.
  std::vector<epoch::SlotEpoch> written_epochs{};
};

// The lines of a record that come from the element set, each taken from the
// input in the format's own way and written to `output`. Every call may read
// further input lines and may end the run on bad data.
class ElementSource {
 public:
  virtual ~ElementSource() = default;
  // Writes record line 2.
  virtual void WriteCatalogLine(text::LineSink& output) = 0;
  // The epoch as text in the element-set form YYDDD.DDDDDDDD.
  virtual std::string EpochText() = 0;
  // Writes record lines 4 to 10.
  virtual void WriteElementLines(text::LineSink& output) = 0;
  // Writes record line 14.
  virtual void WriteRevolutionLine(text::LineSink& output) = 0;
};

// For a satellite the reader has found: asks ShouldIncludeSatellite and, when
// the satellite is taken, takes a free slot and shows the count, finds the
// old slot it refreshes and writes its record.
void ConvertSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                      ElementSource& source);

// ConvertSatellite in its two steps, for a reader that makes its element
// source only for a satellite taken: TakeSatellite counts it as found, asks
// and, when it is taken, takes the slot and shows the count, and says so;
// WriteTakenSatellite then finds the old slot and writes the record.
bool TakeSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite);
void WriteTakenSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                         ElementSource& source);

// For a satellite whose catalog number (`satellite.catalog_number`) is 340000
// or more: no record can hold it, so it is counted as found and passed
// over, listed in an update and named as not offered in a reload.
void PassOverNumberPastAlpha5(Conversion& conversion, const keplerian::FoundSatellite& satellite);

// Shows "Error in epoch date" and ends the run.
[[noreturn]] void FailEpochDate(report::Display& display);

}  // namespace solvarra::readers
