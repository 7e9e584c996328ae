/*
 * Turns an epoch into a day count from the start of the QTH year. An epoch from an earlier year
 * comes back flagged instead, with the year that the message function puts in its text.
 */
#include "epoch/epoch_rebase.h"

#include <cmath>

#include "text/format_fixed.h"
#include "text/parse_real.h"
#include "text/text_operations.h"

namespace solvarra::epoch {

namespace {

constexpr int kQthYearLine = 5;

}  // namespace

std::optional<double> ReadQthYear(text::TextReader& qth_file) {
  for (int line = 1; line < kQthYearLine; ++line) qth_file.ReadLine();
  text::ShortString year = qth_file.ReadLine();
  qth_file.Close();
  text::TrimLeadingBlanks(year);
  text::ParsedReal parsed = text::ParseReal(year);
  if (parsed.error_position != 0) return std::nullopt;
  return parsed.value;
}

bool IsLeapYear(double year) {
  double quarter = year / 4;
  return quarter - std::trunc(quarter) == 0;
}

RebasedEpoch RebaseEpoch(double qth_year, double epoch) {
  double epoch_year = std::trunc(epoch / 1000);
  if (qth_year > epoch_year) return {0.0, true, epoch_year};
  // With QTH year 92 and epoch 93045.5, 92 / 4 has no fraction, so 366 is added; taking off 93000
  // then leaves day 411.5.
  if (qth_year < epoch_year) epoch += IsLeapYear(qth_year) ? 366 : 365;
  return {epoch - epoch_year * 1000, false, epoch_year};
}

std::array<std::string, 2> EpochBeforeQthYearMessage(double qth_year, double epoch_year) {
  std::string qth = text::FormatFixed(qth_year, 3, 0);
  return {"ERROR - QTH year date is " + qth +
              " and is later than epoch year in keplerian data of " +
              text::FormatFixed(epoch_year, 3, 0),
          "You must go get a set of Keplerian elements that are no earlier than " + qth};
}

}  // namespace solvarra::epoch
