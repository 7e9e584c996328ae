#include "readers/format_detection.h"

#include <string_view>

#include "readers/amsat_reader.h"
#include "readers/nasa_family.h"
#include "readers/nasa_reader.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

// How far the first set is looked for (kDetectionBytes): a download whose
// first set comes later than this (or a stream without line ends, such as
// /dev/zero) holds none that could be told, and would otherwise be kept
// whole in memory.

// Lines 1 and 2 of a NASA set start with their number.
bool StartsWith(const text::ShortString& line, char c) { return !line.empty() && line[0] == c; }

std::optional<InputFormat> FirstSetFormat(text::TextReader& input) {
  text::ShortString before_last, last, line;
  while (!input.AtEnd()) {
    input.ReadLine(line);
    if (text::FindText(kSatelliteLabel, line) != 0) return InputFormat::kAmsat;
    if (IsNasaNameLine(before_last) && StartsWith(last, '1') && StartsWith(line, '2')) {
      return InputFormat::kNasa;
    }
    before_last = last;
    last = line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundFormat> DetectInputFormat(text::TextReader& input, bool* limit_reached) {
  input.SkipBlankLines();
  NasaEncoding encoding = DetectNasaEncoding(input);
  if (encoding != NasaEncoding::kTwoLine) return FoundFormat{InputFormat::kNasa, encoding};
  input.BeginLookAhead(kDetectionBytes);
  std::optional<InputFormat> format = FirstSetFormat(input);
  if (limit_reached) *limit_reached = !format && input.LookAheadFull();
  input.EndLookAhead();
  if (!format) return std::nullopt;
  return FoundFormat{*format, NasaEncoding::kTwoLine};
}

}  // namespace solvarra::readers
