#include "readers/format_detection.h"

#include <string_view>

#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

constexpr std::string_view kAmsatLabel = "Satellite: ";

// As the NASA reader takes them: a name line starts with anything but "1",
// "2" or a blank; lines 1 and 2 start with their number.
bool IsNameLine(const text::ShortString& line) {
  return !line.empty() && line[0] != '1' && line[0] != '2' && line[0] != ' ';
}
bool StartsWith(const text::ShortString& line, char c) { return !line.empty() && line[0] == c; }

std::optional<InputFormat> FirstSetFormat(text::TextReader& input) {
  text::ShortString before_last, last, line;
  while (!input.AtEnd()) {
    input.ReadLine(line);
    if (text::FindText(kAmsatLabel, line) != 0) return InputFormat::kAmsat;
    if (IsNameLine(before_last) && StartsWith(last, '1') && StartsWith(line, '2')) {
      return InputFormat::kNasa;
    }
    before_last = last;
    last = line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputFormat> DetectInputFormat(text::TextReader& input) {
  input.BeginLookAhead();
  std::optional<InputFormat> format = FirstSetFormat(input);
  input.EndLookAhead();
  return format;
}

}  // namespace solvarra::readers
