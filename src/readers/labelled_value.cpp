/*
 * Cuts the value out of a labelled line and writes it as one line of the new file. A line without
 * its label ends the run by a thrown RunEnd, before anything is written for it.
 */
#include "readers/labelled_value.h"

#include "end/run_end.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

constexpr std::string_view kBlankPattern(&text::kBlank, 1);

[[noreturn]] void FailInputData(report::Display& display) {
  display.ShowInvalidData("Error in input data, program aborted");
  throw end::RunEnd::DataFailure();
}

}  // namespace

std::optional<text::ShortString> LabelledValue(std::string_view label, std::string_view line) {
  std::size_t position = text::FindText(label, line);
  if (position == 0) return std::nullopt;
  text::ShortString value(line.substr(position - 1 + label.size()));
  text::TrimLeadingBlanks(value);
  // With "Inclination: ", the line "Inclination:  51.6 deg" leaves "51.6 deg" here and "51.6 "
  // after the cut; a value without a blank stays whole.
  if (text::FindText(kBlankPattern, value) != 0) {
    text::KeepThroughFirstOccurrence(kBlankPattern, value);
  }
  return value;
}

void ExtractLabelledValue(report::Display& display, text::LineSink& output, std::string_view label,
                          const text::ShortString& line) {
  std::optional<text::ShortString> value = LabelledValue(label, line);
  if (!value) FailInputData(display);
  output.WriteLine(*value);
}

}  // namespace solvarra::readers
