#include "epoch/epoch_rebase.h"

#include <cmath>

#include "console/window_state.h"
#include "text/format_fixed.h"
#include "text/parse_real.h"
#include "text/text_operations.h"

namespace solvarra::epoch {

namespace {

constexpr int kQthYearLine = 5;

[[noreturn]] void FailQthYear(run::RunState& state) {
  console::RestoreWindowState(state.console, state.areas.message);
  state.console.WriteLine("Error converting QTH year");
  throw run::RunEnd::DataFailure();
}

[[noreturn]] void FailEpochBeforeQthYear(run::RunState& state, double qth_year,
                                         double epoch_year) {
  console::Console& console = state.console;
  std::string qth = text::FormatFixed(qth_year, 3, 0);
  console.Write("ERROR - QTH year date is " + qth + " and is later");
  console.WriteLine(" than epoch year in keplerian data of " + text::FormatFixed(epoch_year, 3, 0));
  console.Write("You must go get a set of Keplerian elements that are ");
  console.WriteLine("no earlier than " + qth);
  throw run::RunEnd::DataFailure();
}

}  // namespace

void ReadQthYear(run::RunState& state) {
  text::TextReader& file = *state.qth_file;
  for (int line = 1; line < kQthYearLine; ++line) file.ReadLine();
  text::ShortString year = file.ReadLine();
  text::TrimLeadingBlanks(year);
  text::ParsedReal parsed = text::ParseReal(year);
  if (parsed.error_position != 0) FailQthYear(state);
  state.qth_year = parsed.value;
  file.Close();
}

bool IsLeapYear(double year) {
  double quarter = year / 4;
  return quarter - std::trunc(quarter) == 0;
}

void RebaseEpoch(run::RunState& state, double qth_year, double& epoch_value) {
  double epoch_year = std::trunc(epoch_value / 1000);
  if (qth_year > epoch_year) FailEpochBeforeQthYear(state, qth_year, epoch_year);
  if (qth_year < epoch_year) epoch_value += IsLeapYear(qth_year) ? 366 : 365;
  epoch_value -= epoch_year * 1000;
}

}  // namespace solvarra::epoch
