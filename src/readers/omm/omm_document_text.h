// What the JSON and XML readers say of a document: where a message stands
// and what is wrong with it, short enough for the 36 columns of the panel
// that shows it ("line 40: bad EPOCH", "object 12345: bad MEAN_MOTION").
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "readers/omm/omm_set.h"

namespace solvarra::readers {

// The longest token a document may hold (a JSON string, number or key, a
// run of blanks, an XML name, tag, comment or text): a longer one is bad
// data, so that no input makes a parser buffer it whole.
inline constexpr std::size_t kLongestOmmToken = 64 * 1024;

// A message's place: the line it begins on, or, on the first line (a whole
// document written as one line, as a source's compact answer is), its
// count, named by `noun`.
inline text::TextPlace OmmDocumentPlace(std::uint64_t line, std::uint64_t count,
                                        std::string_view noun) {
  return {line, count, noun};
}

// A place and its field whose value is no number or text ("line 12: bad
// EPOCH"), as the sink says of a value it cannot take.
inline std::string BadOmmField(const text::TextPlace& place, OmmField field) {
  return place.Text() + ": bad " + std::string(kOmmFieldNames[static_cast<std::size_t>(field)]);
}

// "line 12:5: " for a fault at a byte of a line.
inline std::string OmmLineAndColumn(std::uint64_t line, std::uint64_t column) {
  return "line " + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// Ends the run through the sink. Its FailBadData never returns, but a call
// through the interface is not known to the compiler as one that does not.
[[noreturn]] inline void FailOmmDocument(OmmSetSink& sink, std::string_view what) {
  sink.FailBadData(what);
  std::terminate();
}

}  // namespace solvarra::readers
