#include "keplerian/keplerian_file.h"

#include "text/text_operations.h"

namespace solvarra::keplerian {

SlotTable LoadKeplerianFile(text::TextReader& old_file, console::Display& display) {
  SlotTable table;
  for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
    for (int line = 1; line <= kLinesPerRecord; ++line) {
      text::ShortString& text = table.Line(line, slot);
      old_file.ReadLine(text);
      text::TrimTrailingBlanks(text);
      if (line == 1) display.ListOldSatellite(text);
    }
    table.update_flags[slot - 1] = 'N';
  }
  old_file.Close();
  table.IndexCatalogKeys();
  return table;
}

void WriteFillerRecord(text::LineSink& output) {
  for (std::string_view line : kFillerRecord) output.WriteLine(line);
}

}  // namespace solvarra::keplerian
