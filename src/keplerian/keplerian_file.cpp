/*
 * Gathers all the lines first and builds the SlotTable last, because its constructor indexes the
 * catalog keys.
 */
#include "keplerian/keplerian_file.h"

#include "text/text_operations.h"

namespace solvarra::keplerian {

SlotTable LoadKeplerianFile(text::TextReader& old_file, report::Display& display) {
  SlotLines lines;
  for (auto& record : lines) {
    for (text::ShortString& text : record) {
      old_file.ReadLine(text);
      // An untrimmed name line ". " would not equal ".", and its filler slot would be carried
      // forward.
      text::TrimTrailingBlanks(text);
      if (&text == &record.front()) display.ListOldSatellite(text);
    }
  }
  old_file.Close();
  return SlotTable(lines);
}

void WriteFillerRecord(text::LineSink& output) {
  for (std::string_view line : kFillerRecord) output.WriteLine(line);
}

}  // namespace solvarra::keplerian
