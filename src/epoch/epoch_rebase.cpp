/*
 * Reads the QTH year, expresses element epochs as day counts from its start, and words the
 * messages for years that do not fit. RebaseEpoch compares the years as two digits; when it sets
 * before_qth_year its day count is only a placeholder, and epoch_year serves the error message.
 * StaleQthYearWarning expands both years with FullYear first, because a two-digit comparison
 * cannot see centuries.
 */
#include "epoch/epoch_rebase.h"

#include <cmath>
#include <cstdio>

#include "text/format_fixed.h"
#include "text/parse_real.h"
#include "text/text_operations.h"

namespace solvarra::epoch {

namespace {

constexpr int kQthYearLine = 5;
// The first year that two digits give in the 1900s.
constexpr double kFirstYearOf1900s = 57;

// A year as a number of the message: 2020, or 1992.5.
std::string YearText(double year) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", year);
  return text;
}

std::string YearsText(double years) { return YearText(years) + (years == 1 ? " year" : " years"); }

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
  // 92 / 4 = 23 is a leap year, 93 / 4 = 23.25 is not; 0, standing for 2000, counts as one.
  double quarter = year / 4;
  return quarter - std::trunc(quarter) == 0;
}

RebasedEpoch RebaseEpoch(double qth_year, double epoch) {
  double epoch_year = std::trunc(epoch / 1000);
  if (qth_year > epoch_year) return {0.0, true, epoch_year};
  // The QTH year's own length is added, as that is the year being crossed: QTH year 92 and epoch
  // 93001.5 give 93367.5, then 367.5.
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

std::string QthYearAdvice(double epoch_year, const std::string& qth_file_name) {
  return "set line " + std::to_string(kQthYearLine) + " of " + qth_file_name + " to " +
         YearText(epoch_year) + " or earlier";
}

double FullYear(double year) {
  if (year < 0 || year >= 100) return year;
  return year + (year >= kFirstYearOf1900s ? 1900 : 2000);
}

std::optional<std::string> StaleQthYearWarning(double qth_year, double epoch_year,
                                               const std::string& qth_file_name) {
  double epoch = FullYear(epoch_year);
  double qth = FullYear(qth_year);
  double gap = epoch - qth;
  std::string sets = "element sets of " + YearText(epoch) + " are ";
  std::string year_of = " the QTH year " + YearText(qth) + " of " + qth_file_name;
  if (gap > 1)
    return sets + YearsText(gap) + " past" + year_of + "; their day counts add one year only";
  // QTH year 20 with epoch year 93 is 1993 - 2020 = -27: RebaseEpoch saw 93 > 20 and added a year.
  if (gap < 0)
    return sets + YearsText(-gap) + " before" + year_of + "; their day counts add a year";
  return std::nullopt;
}

}  // namespace solvarra::epoch
