#include "console/screen_display.h"

#include <string>

#include "text/short_string.h"
#include "text/text_operations.h"

namespace solvarra::console {

namespace {

constexpr std::size_t kListedNameLength = 40;

}  // namespace

void ScreenDisplay::ShowOldFileName(std::string_view name) {
  DrawIn(console_, areas_.file_name_row, [&] { console_.WriteLine(name); });
}

void ScreenDisplay::ShowInputAndOutputNames(std::string_view input, std::string_view output) {
  DrawIn(console_, areas_.full_screen, [&] {
    for (auto [column, name] : {std::pair{kOutputNameColumn, output}, {kInputNameColumn, input}}) {
      console_.MoveCursor(column, kFileNameRow);
      console_.HighVideo();
      console_.SetTextColour(kWhite);
      console_.WriteLine(name);
    }
  });
}

void ScreenDisplay::ListOldSatellite(std::string_view name) {
  DrawIn(console_, areas_.list, [&] { console_.WriteLine(name); });
}

bool ScreenDisplay::AskToInclude(std::string_view name) {
  text::ShortString shown(name);
  text::TrimTrailingBlanks(shown);
  char key = 0;
  ContinueInPromptPanel([&] {
    console_.SetTextColour(kCyan);
    console_.Write("Include satellite " + shown.str() + "? ");
    console_.SetTextColour(kYellow);
    key = static_cast<char>(console_.ReadKey());
    console_.WriteLine(std::string_view(&key, 1));
    console_.SetTextColour(kCyan);
  });
  return text::UpperCase(key) == 'Y';
}

void ScreenDisplay::ListInputSatellite(std::string_view name) {
  ContinueInPromptPanel([&] { console_.WriteLine(name.substr(0, kListedNameLength)); });
}

void ScreenDisplay::HighlightSlot(int slot, std::string_view name) {
  DrawIn(console_, areas_.list, [&] {
    console_.MoveCursor(1, slot);
    console_.SetTextColour(kYellow);
    console_.WriteLine(name);
    console_.SetTextColour(kCyan);
  });
}

void ScreenDisplay::ListUpdatedSatellite(std::string_view name) {
  DrawIn(console_, areas_.updated_column, [&] { ListInUpdatedColumn(name); });
}

void ScreenDisplay::ListCarriedSatellite(std::string_view name) {
  DrawIn(console_, areas_.updated_column, [&] {
    console_.SetTextColour(kCyan);
    ListInUpdatedColumn(name);
  });
}

void ScreenDisplay::ListInUpdatedColumn(std::string_view name) {
  console_.MoveCursor(1, updated_row_);
  console_.WriteLine(name);
  ++updated_row_;
}

void ScreenDisplay::ShowFreeSlots(int count) {
  DrawIn(console_, areas_.full_screen, [&] {
    console_.SetTextColour(kFullScreenLayout.text_colour);
    console_.MoveCursor(kFreeSlotsCountColumn, kFreeSlotsRow);
    console_.Write("     ");
    console_.MoveCursor(kHeaderColumn, kFreeSlotsRow);
    console_.Write("Satellites remaining = ");
    console_.SetTextColour(kYellow);
    console_.Write(std::to_string(count));
  });
}

void ScreenDisplay::ShowInvalidData(std::string_view line) {
  console_.SetTextColour(kRed);
  console_.WriteLine(line);
}

void ScreenDisplay::ShowDataError(std::string_view line) { console_.WriteLine(line); }

}  // namespace solvarra::console
