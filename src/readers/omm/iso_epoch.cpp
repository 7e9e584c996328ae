#include "readers/omm/iso_epoch.h"

#include <array>
#include <cstdint>

#include "text/blank_trim.h"

namespace solvarra::readers {

namespace {

constexpr std::uint64_t kMicrosecondsPerDay = 86'400'000'000;
constexpr std::uint64_t kFractionUnits = 100'000'000;  // 8 decimals of a day
// The years that two digits stand for, as the two-line format reads them:
// 57 to 99 are 1957 to 1999, 00 to 56 are 2000 to 2056. Any other year would
// be written as one a century away.
constexpr int kFirstTwoDigitYear = 1957;
constexpr int kLastTwoDigitYear = 2056;

struct IsoDateTime {
  int year = 0, month = 0, day = 0;
  std::uint64_t microseconds = 0;  // of the day
};

// Reads `count` digits at `index` and moves past them.
std::optional<int> ReadDigits(std::string_view text, std::size_t& index, std::size_t count) {
  if (index + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t end = index + count; index < end; ++index) {
    if (text[index] < '0' || text[index] > '9') return std::nullopt;
    value = value * 10 + (text[index] - '0');
  }
  return value;
}

bool Expect(std::string_view text, std::size_t& index, std::string_view choices) {
  if (index >= text.size() || choices.find(text[index]) == std::string_view::npos) return false;
  ++index;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int DayOfYear(const IsoDateTime& date) {
  int day = date.day;
  for (int month = 1; month < date.month; ++month) day += DaysInMonth(date.year, month);
  return day;
}

// The seconds' fraction as microseconds. Digits past the sixth are dropped:
// a day's fraction to 8 decimals changes only at multiples of 0.000432 s,
// so they never change how it rounds.
std::optional<std::uint64_t> ReadMicroseconds(std::string_view text, std::size_t& index) {
  std::uint64_t micro = 0;
  std::size_t digits = 0;
  while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
    if (digits < 6) micro = micro * 10 + static_cast<std::uint64_t>(text[index] - '0');
    ++digits;
    ++index;
  }
  if (digits == 0) return std::nullopt;
  for (; digits < 6; ++digits) micro *= 10;
  return micro;
}

std::optional<IsoDateTime> ReadIsoDateTime(std::string_view text) {
  IsoDateTime date;
  std::size_t index = 0;
  auto year = ReadDigits(text, index, 4);
  if (!year || !Expect(text, index, "-")) return std::nullopt;
  auto month = ReadDigits(text, index, 2);
  if (!month || !Expect(text, index, "-")) return std::nullopt;
  auto day = ReadDigits(text, index, 2);
  if (!day || !Expect(text, index, "T ")) return std::nullopt;
  auto hour = ReadDigits(text, index, 2);
  if (!hour || !Expect(text, index, ":")) return std::nullopt;
  auto minute = ReadDigits(text, index, 2);
  if (!minute || !Expect(text, index, ":")) return std::nullopt;
  auto second = ReadDigits(text, index, 2);
  if (!second) return std::nullopt;
  date = {*year, *month, *day, 0};
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month) || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  std::uint64_t micro = 0;
  if (index < text.size() && text[index] == '.') {
    ++index;
    auto read = ReadMicroseconds(text, index);
    if (!read) return std::nullopt;
    micro = *read;
  }
  if (index < text.size() && text[index] == 'Z') ++index;
  if (index != text.size()) return std::nullopt;
  date.microseconds =
      (static_cast<std::uint64_t>(*hour) * 3600 + static_cast<std::uint64_t>(*minute) * 60 +
       static_cast<std::uint64_t>(*second)) *
          1'000'000 +
      micro;
  return date;
}

void AppendNumber(std::string& text, std::uint64_t value, int digits) {
  std::string part(static_cast<std::size_t>(digits), '0');
  for (std::size_t index = part.size(); index-- > 0; value /= 10) {
    part[index] = static_cast<char>('0' + value % 10);
  }
  text += part;
}

}  // namespace

std::optional<std::string> TwoLineEpochOfIso(std::string_view text) {
  std::optional<IsoDateTime> date = ReadIsoDateTime(text::Trim(text, text::kSpacesAndTabs));
  if (!date) return std::nullopt;
  // Rounded half up: the fraction is never negative.
  std::uint64_t fraction =
      (date->microseconds * kFractionUnits + kMicrosecondsPerDay / 2) / kMicrosecondsPerDay;
  int day = DayOfYear(*date);
  int year = date->year;
  // A time that rounds up to midnight is the next day's start, and after
  // the last day of the year the next year's first.
  if (fraction == kFractionUnits) {
    fraction = 0;
    if (++day > (IsLeapYear(year) ? 366 : 365)) {
      day = 1;
      ++year;
    }
  }
  if (year < kFirstTwoDigitYear || year > kLastTwoDigitYear) return std::nullopt;
  std::string epoch;
  AppendNumber(epoch, static_cast<std::uint64_t>(year % 100), 2);
  AppendNumber(epoch, static_cast<std::uint64_t>(day), 3);
  epoch += '.';
  AppendNumber(epoch, fraction, 8);
  return epoch;
}

}  // namespace solvarra::readers
