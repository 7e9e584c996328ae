#include "readers/omm/omm_csv_reader.h"

#include <array>
#include <bit>
#include <bitset>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end/run_end.h"
#include "text/blank_trim.h"
#include "text/byte_order_mark.h"
#include "text/line_end_counter.h"
#include "text/popcount_clones.h"
#include "text/simd_scan.h"

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestValue = 64 * 1024;

// The bytes that end an unquoted value's run of plain characters.
constexpr std::array<bool, 256> MakeSpecialBytes() {
  std::array<bool, 256> special{};
  for (unsigned char c : {',', '"', '\r', '\n'}) special[c] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecialBytes = MakeSpecialBytes();

class CsvParser {
 public:
  // `lines_before`: the lines the input held before the reader's first byte.
  CsvParser(OmmSetSink& sink, std::size_t lines_before)
      : sink_(sink), lines_(lines_before), row_line_(lines_before + 1) {}

  // Takes the next bytes; false once the sink takes no more.
  bool Take(std::string_view bytes);
  // The input has ended; a row without its line end is complete.
  void Finish();

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted, kAfterCarriageReturn };

  // At a row's start (`index`): takes the rows that follow in `bytes` and
  // hold no quote, the usual rows, 64 bytes at a time, without copying
  // their values; gives where the first row that must be taken byte by byte
  // begins (one with a quote, or the last, which the bytes cut).
  std::size_t TakeRows(std::string_view bytes, std::size_t index, bool& more);
  // Views the values of the row [start, end) whose commas TakeRows found;
  // false for a row that must be taken byte by byte (a value count that is
  // not the header's, or a row too long).
  bool ViewRow(std::string_view bytes, std::size_t start, std::size_t end, std::size_t commas);
  // Writes the positions of a block's `commas` (its marks) after the
  // `count` bounds written, and counts them.
  void WriteCommas(std::size_t block, std::uint64_t commas, std::size_t& count);
  // The same, unless the row would hold more than kFastColumns commas; past
  // the header's count the row is taken byte by byte, which says so.
  bool TakeCommas(std::size_t block, std::uint64_t commas, std::size_t& count) {
    if (count + static_cast<std::size_t>(std::popcount(commas)) > kFastColumns) return false;
    WriteCommas(block, commas, count);
    return true;
  }
  bool TakeByte(char c);
  void AppendToValue(std::string_view text);
  void EndValue();
  // The row ends at a line end: false once the sink takes no more.
  bool EndRow();
  // A header value: the column it ends names a field or none.
  void MapColumn(std::string_view name);
  // A blank line before the header: the columns it gave are forgotten.
  void ForgetHeader();
  // The row's first line.
  void SetPlace() { set_.place = text::TextPlace::OfLine(row_line_); }
  [[noreturn]] void Fail(std::string_view what) {
    sink_.FailBadData("line " + std::to_string(row_line_) + ": " + std::string(what));
    throw end::RunEnd::DataFailure();  // the sink ends the run; a call of it is not seen so
  }

  OmmSetSink& sink_;
  State state_ = State::kFieldStart;
  bool header_read_ = false;
  bool at_start_ = true;  // the byte-order mark may come
  text::LineEndCounter lines_;
  std::size_t row_line_;
  std::size_t column_ = 0;
  bool row_has_text_ = false;
  std::string value_;
  std::size_t column_count_ = 0;  // the header's
  // The columns that name fields, in their order, and the fields' indexes
  // in a message: at most one column a field, so a header of any width
  // takes no more room than this.
  std::vector<std::pair<std::size_t, std::size_t>> fields_;
  std::size_t next_field_ = 0;  // in fields_, the next a row's values reach
  std::bitset<kOmmFieldCount> fields_mask_;
  static constexpr std::size_t kFastColumns = 64;  // rows of more go byte by byte
  // Where TakeRows found the commas, with room for the eight that
  // WriteCommas writes past the last.
  std::array<std::size_t, kFastColumns + 10> bounds_;
  OmmSet set_;
};

bool CsvParser::Take(std::string_view bytes) {
  if (at_start_) {
    // The mark is looked for in the first chunk alone, which holds it whole.
    text::SkipByteOrderMark(bytes);
    at_start_ = false;
  }
  std::size_t index = 0;
  while (index < bytes.size()) {
    if (state_ == State::kAfterCarriageReturn && bytes[index] == '\n') {
      state_ = State::kFieldStart;
      ++index;
      continue;
    }
    if ((state_ == State::kFieldStart || state_ == State::kAfterCarriageReturn) && column_ == 0 &&
        !row_has_text_ && header_read_) {
      bool more = true;
      std::size_t next = TakeRows(bytes, index, more);
      if (!more) return false;
      if (next != index) {
        index = next;
        continue;
      }
    }
    if (state_ == State::kUnquoted || state_ == State::kQuoted) {
      // A run of plain bytes is appended at once.
      std::size_t end = index;
      while (end < bytes.size() && !kSpecialBytes[static_cast<unsigned char>(bytes[end])]) ++end;
      if (end > index) {
        AppendToValue(bytes.substr(index, end - index));
        lines_.Interrupt();
      }
      index = end;
      if (index == bytes.size()) break;
    }
    if (!TakeByte(bytes[index++])) return false;
  }
  return true;
}

SOLVARRA_POPCOUNT_CLONES
std::size_t CsvParser::TakeRows(std::string_view bytes, std::size_t index, bool& more) {
  if (column_count_ > kFastColumns) return index;  // such rows go byte by byte
  const char* data = bytes.data();
  std::size_t row_start = index;
  std::size_t commas_seen = 0;
  bool after_carriage_return = state_ == State::kAfterCarriageReturn;
  // Where the byte by byte way goes on: at the start of a row.
  auto stop_at = [&](std::size_t next) {
    state_ = after_carriage_return ? State::kAfterCarriageReturn : State::kFieldStart;
    return next;
  };
  for (std::size_t block = index; block + 64 <= bytes.size(); block += 64) {
    std::uint64_t commas = text::ByteMarks64(data + block, ',', ',', ',');
    std::uint64_t stops = text::ByteMarks64(data + block, '\n', '\r', '"');
    // Most blocks hold commas alone; the others are taken row end by row
    // end, the commas before each written at once.
    while (stops != 0) {
      std::uint64_t before_stop = (stops & (~stops + 1)) - 1;
      if (!TakeCommas(block, commas & before_stop, commas_seen)) return stop_at(row_start);
      commas &= ~before_stop;
      std::size_t at = block + static_cast<std::size_t>(std::countr_zero(stops));
      stops &= stops - 1;
      char c = data[at];
      if (c == '\n' && after_carriage_return && at == row_start) {
        ++row_start;  // the line feed of a CR LF
        after_carriage_return = false;
        continue;
      }
      if (c == '"') return stop_at(row_start);
      if (at > row_start && !ViewRow(bytes, row_start, at, commas_seen)) return stop_at(row_start);
      lines_.CountEnd();
      more = EndRow();
      after_carriage_return = c == '\r';
      if (!more) return stop_at(at + 1);
      commas_seen = 0;
      row_start = at + 1;
    }
    if (!TakeCommas(block, commas, commas_seen)) return stop_at(row_start);
  }
  return stop_at(row_start);
}

void CsvParser::WriteCommas(std::size_t block, std::uint64_t commas, std::size_t& count) {
  // Eight are written whatever their number, with no branch that their
  // varying number could mislead; bounds past the count are written over.
  std::size_t* bound = &bounds_[count + 1];
  int total = std::popcount(commas);
  for (int written = 0; written < 8; ++written) {
    bound[written] = block + static_cast<std::size_t>(std::countr_zero(commas));
    commas &= commas - 1;
  }
  for (int written = 8; written < total; ++written) {
    bound[written] = block + static_cast<std::size_t>(std::countr_zero(commas));
    commas &= commas - 1;
  }
  count += static_cast<std::size_t>(total);
}

bool CsvParser::ViewRow(std::string_view bytes, std::size_t start, std::size_t end,
                        std::size_t commas) {
  if (commas + 1 != column_count_ || end - start > kLongestValue) return false;
  // Value k lies between bounds k and k + 1, the row's edges standing as
  // commas before and after it.
  bounds_[0] = start - 1;
  bounds_[commas + 1] = end;
  for (const auto& [column, index] : fields_) {
    std::size_t first = bounds_[column] + 1;
    set_.views[index] = std::string_view(bytes.data() + first, bounds_[column + 1] - first);
  }
  set_.given |= fields_mask_;
  set_.viewed |= fields_mask_;
  column_ = column_count_;
  row_has_text_ = true;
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
        lines_.Take(c);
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
    lines_.CountEnd();
    state_ = c == '\r' ? State::kAfterCarriageReturn : State::kFieldStart;
    return EndRow();
  }
  AppendToValue(std::string_view(&c, 1));
  return true;
}

void CsvParser::AppendToValue(std::string_view text) {
  if (value_.size() + text.size() > kLongestValue) Fail("value longer than 64 KiB");
  value_ += text;
  // A line of blanks and tabs is a blank line, passed over as an empty one.
  if (!text::TrimFront(text, text::kSpacesAndTabs).empty()) row_has_text_ = true;
}

void CsvParser::EndValue() {
  if (!header_read_) {
    MapColumn(value_);
  } else if (column_ >= column_count_) {
    Fail("more values than the header");
  } else if (next_field_ < fields_.size() && fields_[next_field_].first == column_) {
    set_.Set(static_cast<OmmField>(fields_[next_field_++].second), value_);
  }
  value_.clear();
  ++column_;
}

void CsvParser::MapColumn(std::string_view name) {
  name = text::Trim(name, text::kSpaces);
  if (std::optional<OmmField> field = OmmFieldNamed(name)) {
    auto index = static_cast<std::size_t>(*field);
    // A second column of a field would key or fill every row with either.
    if (fields_mask_.test(index)) Fail(std::string(name) + " twice");
    fields_.emplace_back(column_, index);
    fields_mask_.set(index);
  }
  ++column_count_;
}

void CsvParser::ForgetHeader() {
  column_count_ = 0;
  fields_.clear();
  fields_mask_.reset();
}

bool CsvParser::EndRow() {
  std::size_t values = column_;
  bool blank = !row_has_text_;
  column_ = 0;
  next_field_ = 0;
  row_has_text_ = false;
  bool more = true;
  if (!blank) {
    if (!header_read_) {
      header_read_ = true;
    } else if (values < column_count_) {
      Fail("row cut short");
    } else if (values > column_count_) {
      Fail("more values than the header");
    } else {
      SetPlace();
      more = sink_.TakeSet(set_);
      set_.Clear();
    }
  } else if (!header_read_) {
    ForgetHeader();
  } else {
    set_.Clear();
  }
  row_line_ = lines_.Line();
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
  // Blank lines passed over before the reader began count as lines.
  CsvParser parser(sink, input.LinesRead().value_or(0));
  for (;;) {
    std::string_view bytes = input.TakeBytes();
    if (bytes.empty()) break;
    // A Ctrl-Z ends the input, as it ends a DOS text file: nothing after it
    // is read.
    std::size_t ctrl_z = bytes.find(text::kCtrlZ);
    if (!parser.Take(bytes.substr(0, ctrl_z))) return;
    if (ctrl_z != std::string_view::npos) break;
  }
  parser.Finish();
}

}  // namespace solvarra::readers
