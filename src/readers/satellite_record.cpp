#include "readers/satellite_record.h"

#include "end/run_end.h"
#include "epoch/epoch_rebase.h"
#include "keplerian/slot_matching.h"
#include "text/blank_trim.h"
#include "text/format_fixed.h"
#include "text/parse_real.h"

namespace solvarra::readers {

namespace {

// The retained line written when no old slot matched.
std::string_view DefaultRetainedLine(int line) {
  switch (line) {
    case 11:
      return "145.0";
    case 12:
      return "0.00000000";
    case 13:
      return "180.00000000";
    case 15:
      return "XXXXXXX";
    default:
      return "1";  // lines 16 and 17
  }
}

// Slot 0 means that no old slot matched; both bounds are inclusive, and every line asked for is
// written, so the record keeps its length.
void WriteRetainedLines(const Conversion& conversion, int matched_slot, int first, int last) {
  for (int line = first; line <= last; ++line) {
    std::string_view text = matched_slot != 0
                                ? conversion.slot_table.Line(line, matched_slot).view()
                                : DefaultRetainedLine(line);
    conversion.output.WriteLine(text);
  }
}

// The two lines on the screen; the reason off it adds what to set.
[[noreturn]] void FailEpochBeforeQthYear(Conversion& conversion, double epoch_year) {
  // The display gets the lines one at a time, while the exception carries them joined by "; " with
  // the advice last.
  std::string reason;
  for (const std::string& line :
       epoch::EpochBeforeQthYearMessage(conversion.qth_year, epoch_year)) {
    conversion.display.ShowDataError(line);
    reason += line + "; ";
  }
  throw end::RunEnd::DataFailure(reason +
                                 epoch::QthYearAdvice(epoch_year, conversion.qth_file_name));
}

// Parses the epoch text, rebases it against the QTH year and writes record
// line 3; gives the epoch as parsed.
double WriteEpochLine(Conversion& conversion, std::string_view epoch_text) {
  text::ParsedReal parsed = text::ParseReal(epoch_text);
  // Position 0 means the text parsed without error; the value is not used otherwise.
  if (parsed.error_position != 0) FailEpochDate(conversion.display);
  epoch::RebasedEpoch epoch = epoch::RebaseEpoch(conversion.qth_year, parsed.value);
  if (epoch.before_qth_year) FailEpochBeforeQthYear(conversion, epoch.epoch_year);
  // The starting value of -1 lets a set of year 0 count as the latest.
  if (epoch.epoch_year > conversion.latest_epoch_year)
    conversion.latest_epoch_year = epoch.epoch_year;
  conversion.output.WriteLine(text::FormatFixed(epoch.day_count, 12, 6));
  // The parsed epoch, not the rebased day count, is what MomentOfSetEpoch needs.
  return parsed.value;
}

// Keeps the record's name and its epoch for the age of the new file's slots.
void NoteEpochWritten(Conversion& conversion, const text::ShortString& name, double epoch) {
  std::optional<double> moment = epoch::MomentOfSetEpoch(epoch);
  // Without a moment the record stays written but gets no entry in written_epochs.
  if (!moment) return;
  std::string_view shown = text::TrimBack(name.view(), text::kSpaces);
  conversion.written_epochs.push_back({std::string(shown), *moment});
}

// The calls must keep the record's line order, as each writes straight to the output and the
// source may read further input on each call.
void WriteSatelliteRecord(Conversion& conversion, const keplerian::SlotMatch& match,
                          ElementSource& source) {
  text::LineSink& output = conversion.output;
  output.WriteLine(match.name_to_write);
  source.WriteCatalogLine(output);
  NoteEpochWritten(conversion, match.name_to_write, WriteEpochLine(conversion, source.EpochText()));
  source.WriteElementLines(output);
  WriteRetainedLines(conversion, match.slot, 11, 13);
  source.WriteRevolutionLine(output);
  WriteRetainedLines(conversion, match.slot, 15, 17);
}

}  // namespace

void ConvertSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                      ElementSource& source) {
  if (TakeSatellite(conversion, satellite)) WriteTakenSatellite(conversion, satellite, source);
}

// Free slots are not checked here: the caller must stop at zero, or the count goes negative.
bool TakeSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite) {
  ++conversion.sets_found;
  if (!keplerian::ShouldIncludeSatellite(conversion.slot_table, conversion.run_mode,
                                         conversion.display, satellite)) {
    return false;
  }
  // Lowered before it is shown: with 3 free, taking one shows 2.
  conversion.display.ShowFreeSlots(--conversion.free_slots);
  return true;
}

// Call only after TakeSatellite returned true, since the slot is counted there and not here.
void WriteTakenSatellite(Conversion& conversion, const keplerian::FoundSatellite& satellite,
                         ElementSource& source) {
  keplerian::SlotMatch match =
      keplerian::FindSlotByCatalog(conversion.slot_table, conversion.display, satellite);
  WriteSatelliteRecord(conversion, match, source);
}

// Leaves free_slots and the output untouched, so a satellite passed over costs no room in the new
// file.
void PassOverNumberPastAlpha5(Conversion& conversion, const keplerian::FoundSatellite& satellite) {
  ++conversion.sets_found;
  std::string reason = "Number " + std::string(satellite.catalog_number.view()) + " too large";
  keplerian::PassOverSatellite(conversion.run_mode, conversion.display, satellite, reason);
}

void FailEpochDate(report::Display& display) {
  display.ShowDataError("Error in epoch date");
  throw end::RunEnd::DataFailure();
}

}  // namespace solvarra::readers
