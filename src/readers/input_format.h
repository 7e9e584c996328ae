// The element-set formats, one row each: the key that answers the format
// question, the word that question and its hint use, the lower-case name
// that names the format on a command line, and the reader that converts it.
// NASA stands for the whole family: two-line sets and the OMM encodings.
// A new format is a new reader and a row here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "readers/amsat_reader.h"
#include "readers/nasa_family.h"
#include "readers/satellite_record.h"
#include "text/text_file.h"

namespace solvarra::readers {

enum class InputFormat { kNasa, kAmsat };

// Reads the whole input in one format and writes the records it takes.
using ElementReader = void (*)(text::TextReader& input, Conversion& conversion);

struct InputFormatEntry {
  InputFormat format;
  char answer_key;        // upper case; its lower case answers too
  std::string_view word;  // "NASA"
  std::string_view name;  // "nasa"
  ElementReader convert;
};

// In the order of InputFormat, which is the order the format question
// offers them in.
inline constexpr std::array<InputFormatEntry, 2> kInputFormats{{
    {InputFormat::kNasa, 'N', "NASA", "nasa", ConvertNasaFamily},
    {InputFormat::kAmsat, 'A', "AMSAT", "amsat", ConvertAmsatElements},
}};

constexpr bool EachRowStandsAtItsFormat() {
  for (std::size_t index = 0; index < kInputFormats.size(); ++index) {
    if (static_cast<std::size_t>(kInputFormats[index].format) != index) return false;
  }
  return true;
}
static_assert(EachRowStandsAtItsFormat());

// The row of `format`.
constexpr const InputFormatEntry& EntryOf(InputFormat format) {
  return kInputFormats[static_cast<std::size_t>(format)];
}

}  // namespace solvarra::readers
