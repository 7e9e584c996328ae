#include "readers/labelled_value.h"

#include "run/run_end.h"
#include "text/text_operations.h"

namespace solvarra::readers {

namespace {

constexpr std::string_view kBlankPattern(&text::kBlank, 1);

[[noreturn]] void FailInputData(run::RunState& state) {
  state.console.SetTextColour(console::kRed);
  state.console.WriteLine("Error in input data, program aborted");
  throw run::RunEnd::DataFailure();
}

}  // namespace

std::optional<text::ShortString> LabelledValue(std::string_view label, std::string_view line) {
  std::size_t position = text::FindText(label, line);
  if (position == 0) return std::nullopt;
  text::ShortString value(line.substr(position - 1 + label.size()));
  text::TrimLeadingBlanks(value);
  if (text::FindText(kBlankPattern, value) != 0) {
    text::KeepThroughFirstOccurrence(kBlankPattern, value);
  }
  return value;
}

void ExtractLabelledValue(run::RunState& state, std::string_view label,
                          const text::ShortString& line) {
  std::optional<text::ShortString> value = LabelledValue(label, line);
  if (!value) FailInputData(state);
  state.output_file.WriteLine(*value);
}

}  // namespace solvarra::readers
