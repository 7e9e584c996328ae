#include "fuzz/number_properties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/format_fixed.h"

namespace solvarra::fuzz {

namespace {

constexpr int kMaxDecimals = 11;
const double kSmallestMagnitude = std::ldexp(1.0, -128);
const double kLargestReal = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

std::string Describe(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Takes the run of characters that `accept` allows from `at` on.
template <typename Accept>
std::string_view TakeWhile(std::string_view text, std::size_t& at, Accept accept) {
  std::size_t start = at;
  while (at < text.size() && accept(text[at])) ++at;
  return text.substr(start, at - start);
}

// The text of a number that ParseReal accepted, rewritten in the form that
// strtod reads: sign, digits, point, digits, "e" and a decimal exponent.
std::string ReferenceForm(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  std::string form;
  if (text[at] == '-' || text[at] == '+') form += text[at++];
  form += TakeWhile(text, at, IsDigit);
  if (at < text.size() && text[at] == '.') {
    form += text[at++];
    form += TakeWhile(text, at, IsDigit);
  }
  if (at == text.size()) return form;
  ++at;  // E or e
  bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  int base = text[at] == '$' ? 16 : 10;
  if (base == 16) ++at;
  long exponent = 0;
  for (; at < text.size(); ++at)
    exponent = std::min(exponent * base + HexValue(text[at]), 1000000L);
  return form + "e" + std::to_string(negative ? -exponent : exponent);
}

// The shape of a fixed text: blanks, an optional "-", the whole part, and the
// point with its decimals. Returns what breaks it, or the empty text.
std::string CheckFixedShape(std::string_view text, double value, int width, int decimals) {
  if (static_cast<int>(text.size()) < width) return "shorter than the width";
  std::size_t at = 0;
  std::string_view blanks = TakeWhile(text, at, [](char c) { return c == ' '; });
  if (!blanks.empty() && static_cast<int>(text.size()) != width) return "padded beyond the width";
  bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  if (negative != (value < 0)) return "the minus sign does not match the value";
  std::string_view whole = TakeWhile(text, at, IsDigit);
  if (whole.empty()) return "no whole part";
  if (whole.size() > 1 && whole[0] == '0') return "a leading zero in the whole part";
  if (decimals == 0) return at == text.size() ? "" : "text after the whole part";
  if (at == text.size() || text[at] != '.') return "no decimal point";
  ++at;
  std::string_view fraction = TakeWhile(text, at, IsDigit);
  if (at != text.size()) return "text after the decimals";
  if (static_cast<int>(fraction.size()) != decimals) return "a wrong number of decimals";
  return "";
}

// Half a unit in the last decimal shown, plus the cut to 11 significant
// digits, with a little room for the long double arithmetic of the check.
std::string CheckFixedValue(std::string_view text, double value, int decimals) {
  long double shown = std::strtold(std::string(text).c_str(), nullptr);
  long double magnitude = std::fabs(static_cast<long double>(value));
  long double allowed = 0.5L * std::pow(10.0L, -decimals) * (1 + 1e-12L) + 0.61e-10L * magnitude;
  long double error = std::fabs(shown - static_cast<long double>(value));
  return error <= allowed ? "" : "the digits do not stand for the value";
}

// Texts that must read like an accepted one: a blank in front changes
// nothing, a minus sign in front negates, and a blank after it is refused
// right after the number.
std::string CheckRelatedTexts(std::string_view text, double value) {
  std::string text_string(text);
  text::ParsedReal blank_before = text::ParseReal(" " + text_string);
  if (blank_before.error_position != 0 || blank_before.value != value) {
    return "a leading blank changes the result";
  }
  text::ParsedReal blank_after = text::ParseReal(text_string + " ");
  if (blank_after.error_position != static_cast<int>(text.size()) + 1) {
    return "a trailing blank fails at " + std::to_string(blank_after.error_position);
  }
  std::string_view unsigned_text = text.substr(text.find_first_not_of(' '));
  if (unsigned_text[0] == '-' || unsigned_text[0] == '+') return "";
  text::ParsedReal negated = text::ParseReal("-" + std::string(unsigned_text));
  if (negated.error_position != 0 || negated.value != -value) return "a minus sign does not negate";
  return "";
}

}  // namespace

std::string CheckParsedReal(std::string_view text, const text::ParsedReal& parsed) {
  if (parsed.error_position < 0 || parsed.error_position > static_cast<int>(text.size()) + 1) {
    return "error position " + std::to_string(parsed.error_position) + " outside the text";
  }
  if (parsed.error_position != 0) {
    return parsed.value == 0 && !std::signbit(parsed.value) ? "" : "a rejected text with a value";
  }
  double magnitude = std::fabs(parsed.value);
  if (!(magnitude == 0 || (magnitude >= kSmallestMagnitude && magnitude <= kLargestReal))) {
    return "value " + Describe(parsed.value) + " outside the real range";
  }
  double reference = std::strtod(ReferenceForm(text).c_str(), nullptr);
  // The exact decimal decides the range; its rounded double may touch a bound.
  if (std::fabs(reference) > kLargestReal) return "accepted above the largest real";
  bool reads_as_zero = parsed.value == 0 && std::fabs(reference) <= kSmallestMagnitude;
  if (parsed.value != reference && !reads_as_zero) {
    return "value " + Describe(parsed.value) + " instead of " + Describe(reference);
  }
  return CheckRelatedTexts(text, parsed.value);
}

std::string CheckFixedText(double value, int width, int decimals) {
  std::string text = text::FormatFixed(value, width, decimals);
  int shown_decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string problem = CheckFixedShape(text, value, width, shown_decimals);
  if (problem.empty()) problem = CheckFixedValue(text, value, shown_decimals);
  if (problem.empty()) return "";
  return "FormatFixed(" + Describe(value) + ", " + std::to_string(width) + ", " +
         std::to_string(decimals) + ") = \"" + text + "\": " + problem;
}

}  // namespace solvarra::fuzz
