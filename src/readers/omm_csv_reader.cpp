#include "readers/omm_csv_reader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end/run_end.h"

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestValue = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes that end an unquoted value's run of plain characters.
constexpr std::array<bool, 256> MakeSpecialBytes() {
  std::array<bool, 256> special{};
  for (unsigned char c : {',', '"', '\r', '\n'}) special[c] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecialBytes = MakeSpecialBytes();

class CsvParser {
 public:
  CsvParser(OmmSetSink& sink) : sink_(sink) {}

  // Takes the next bytes; false once the sink takes no more.
  bool Take(std::string_view bytes);
  // The input has ended; a row without its line end is complete.
  void Finish();

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted, kAfterCarriageReturn };

  bool TakeByte(char c);
  void AppendToValue(std::string_view text);
  void EndValue();
  // The row ends at a line end: false once the sink takes no more.
  bool EndRow();
  void MapHeader();
  [[noreturn]] void Fail(std::string_view what) {
    sink_.FailBadData("line " + std::to_string(row_line_) + ": " + std::string(what));
    throw end::RunEnd::DataFailure();  // the sink ends the run; a call of it is not seen so
  }

  OmmSetSink& sink_;
  State state_ = State::kFieldStart;
  bool header_read_ = false;
  bool at_start_ = true;  // the byte-order mark may come
  std::size_t line_ = 1;
  std::size_t row_line_ = 1;
  std::size_t column_ = 0;
  bool row_has_text_ = false;
  bool quoted_carriage_return_ = false;  // the last byte in quotes was a CR  // more than one empty unquoted value
  std::string value_;
  std::vector<std::optional<OmmField>> columns_;  // the header's, in order
  std::vector<std::string> header_;
  OmmSet set_;
};

bool CsvParser::Take(std::string_view bytes) {
  if (at_start_) {
    std::size_t common = std::min(bytes.size(), kByteOrderMark.size());
    // The mark is looked for in the first chunk alone, which holds it whole.
    if (bytes.substr(0, common) == kByteOrderMark.substr(0, common) && common == 3) {
      bytes.remove_prefix(3);
    }
    at_start_ = false;
  }
  std::size_t index = 0;
  while (index < bytes.size()) {
    if (state_ == State::kUnquoted || state_ == State::kQuoted) {
      // A run of plain bytes is appended at once.
      std::size_t end = index;
      while (end < bytes.size() && !kSpecialBytes[static_cast<unsigned char>(bytes[end])]) ++end;
      if (end > index) {
        AppendToValue(bytes.substr(index, end - index));
        quoted_carriage_return_ = false;
      }
      index = end;
      if (index == bytes.size()) break;
    }
    if (!TakeByte(bytes[index++])) return false;
  }
  return true;
}

bool CsvParser::TakeByte(char c) {
  switch (state_) {
    case State::kAfterCarriageReturn:
      state_ = State::kFieldStart;
      if (c == '\n') return true;
      [[fallthrough]];
    case State::kFieldStart:
      if (c == '"') {
        state_ = State::kQuoted;
        row_has_text_ = true;
        return true;
      }
      state_ = State::kUnquoted;
      [[fallthrough]];
    case State::kUnquoted:
      if (c == '"') Fail("quote inside a value");
      break;
    case State::kQuoted:
      if (c == '"') {
        state_ = State::kQuoteInQuoted;
      } else {
        // A line end inside quotes is part of the value, and a line all the same.
        if (c == '\r' || (c == '\n' && !quoted_carriage_return_)) ++line_;
        quoted_carriage_return_ = c == '\r';
        AppendToValue(std::string_view(&c, 1));
      }
      return true;
    case State::kQuoteInQuoted:
      if (c == '"') {
        AppendToValue("\"");
        state_ = State::kQuoted;
        return true;
      }
      if (c != ',' && c != '\r' && c != '\n') Fail("text after a closing quote");
      break;
  }
  if (c == ',') {
    EndValue();
    row_has_text_ = true;
    state_ = State::kFieldStart;
    return true;
  }
  if (c == '\r' || c == '\n') {
    EndValue();
    ++line_;
    state_ = c == '\r' ? State::kAfterCarriageReturn : State::kFieldStart;
    return EndRow();
  }
  AppendToValue(std::string_view(&c, 1));
  return true;
}

void CsvParser::AppendToValue(std::string_view text) {
  if (value_.size() + text.size() > kLongestValue) Fail("value longer than 64 KiB");
  value_ += text;
  row_has_text_ = true;
}

void CsvParser::EndValue() {
  if (!header_read_) {
    header_.push_back(value_);
  } else if (column_ < columns_.size() && columns_[column_]) {
    set_.Set(*columns_[column_], value_);
  }
  value_.clear();
  ++column_;
}

void CsvParser::MapHeader() {
  for (const std::string& name : header_) {
    std::string_view trimmed = name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    columns_.push_back(OmmFieldNamed(trimmed));
  }
  header_read_ = true;
}

bool CsvParser::EndRow() {
  std::size_t values = column_;
  bool blank = !row_has_text_;
  column_ = 0;
  row_has_text_ = false;
  bool more = true;
  if (!blank) {
    if (!header_read_) {
      MapHeader();
    } else if (values < columns_.size()) {
      Fail("row cut short");
    } else if (values > columns_.size()) {
      Fail("more values than the header");
    } else {
      set_.place = "line " + std::to_string(row_line_);
      more = sink_.TakeSet(set_);
      set_.Clear();
    }
  } else if (!header_read_) {
    header_.clear();
  } else {
    set_.Clear();
  }
  row_line_ = line_;
  return more;
}

void CsvParser::Finish() {
  if (state_ == State::kQuoted) Fail("quote not closed");
  if (state_ == State::kAfterCarriageReturn) return;
  if (state_ == State::kFieldStart && column_ == 0 && !row_has_text_) return;
  EndValue();
  EndRow();
}

}  // namespace

void ReadOmmCsv(text::TextReader& input, OmmSetSink& sink) {
  CsvParser parser(sink);
  for (;;) {
    std::string_view bytes = input.TakeBytes();
    if (bytes.empty()) break;
    if (!parser.Take(bytes)) return;
  }
  parser.Finish();
}

}  // namespace solvarra::readers
