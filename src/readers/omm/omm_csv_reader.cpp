#include "readers/omm/omm_csv_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "end/run_end.h"
#include "readers/omm/csv_marks.h"
#include "text/blank_trim.h"
#include "text/byte_order_mark.h"
#include "text/line_end_counter.h"

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestValue = 64 * 1024;

// The bytes that end a value's run of plain characters.
constexpr std::array<bool, 256> MakeSpecialBytes() {
  std::array<bool, 256> special{};
  for (char c : {',', '"', '\r', '\n', text::kCtrlZ}) special[static_cast<unsigned char>(c)] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecialBytes = MakeSpecialBytes();

class CsvParser {
 public:
  // `lines_before`: the lines the input held before the reader's first byte.
  // `index_rows`: whether rows without quotes are taken from an index of
  // their commas and line ends; without it every byte goes through the
  // state machine (the twin that the tests hold the index against).
  CsvParser(OmmSetSink& sink, std::size_t lines_before, bool index_rows)
      : sink_(sink), lines_(lines_before), row_line_(lines_before + 1), index_rows_(index_rows) {
    if (index_rows_) {
      marks_.resize(kWindow + 1 + kCsvMarksSlack);
      line_ends_.resize(kWindow + kCsvMarksSlack);
    }
  }

  // Takes the next bytes, up to a Ctrl-Z; false once the sink takes no more.
  bool Take(std::string_view bytes);
  // A Ctrl-Z came: it ends the input, as it ends a DOS text file, and
  // nothing after it is read.
  bool AtCtrlZ() const { return at_ctrl_z_; }
  // The input has ended; a row without its line end is complete.
  void Finish();

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted, kAfterCarriageReturn };

  // The rows one index holds lie within this many bytes: a longer row, one
  // the bytes cut, or one with a quote or a Ctrl-Z is taken byte by byte.
  static constexpr std::size_t kWindow = 8 * 1024;

  // Where a row's commas and its line end are found, 64 bytes at a time.
  struct Index {
    std::size_t base = 0;       // marks count bytes from here
    std::size_t marks = 1;      // marks_[0] is the line end before the first row
    std::size_t line_ends = 0;  // in line_ends_: the marks that are line ends
    bool stopped = false;       // a quote or a Ctrl-Z stopped the index
  };

  // At a row's start (`index`): takes the rows that follow in `bytes` and
  // hold no quote, the usual rows, a window at a time, without copying their
  // values; gives where the first row that must be taken byte by byte begins
  // (one with a quote or a Ctrl-Z, or the last, which the bytes cut).
  std::size_t TakeRows(std::string_view bytes, std::size_t index, bool& more);
  // Indexes the bytes [start, end) of `bytes` (their marks counted from
  // start), up to the first quote or Ctrl-Z.
  Index IndexWindow(std::string_view bytes, std::size_t start, std::size_t end);
  // Takes the indexed rows, the byte after the last one's line end in
  // `row_start`; false for a row that must be taken byte by byte, or once
  // the sink takes no more (`more`).
  bool TakeIndexedRows(std::string_view bytes, const Index& index, std::size_t& row_start,
                       bool& after_carriage_return, bool& more);
  // Views the values of a row that the index found between marks `first`
  // (the line end before it) and `last` (its own); false for a row that
  // must be taken byte by byte (a value count that is not the header's).
  bool ViewRow(const char* base, std::size_t first, std::size_t last);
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
  bool at_ctrl_z_ = false;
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
  bool index_rows_;
  // The header names every field in the message's order, and nothing else.
  bool fields_in_order_ = false;
  // The index of a window: where its commas and line ends stand (marks_),
  // and which of those are line ends (line_ends_, numbers of marks). Made
  // once, as large as a window can fill.
  std::vector<std::uint32_t> marks_;
  std::vector<std::uint32_t> line_ends_;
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
    // A header of one column leaves a line of blanks to the state machine,
    // which passes it over where the index would view it as a value.
    if ((state_ == State::kFieldStart || state_ == State::kAfterCarriageReturn) && column_ == 0 &&
        !row_has_text_ && header_read_ && index_rows_ && column_count_ > 1) {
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
    if (bytes[index] == text::kCtrlZ) {
      at_ctrl_z_ = true;
      return true;
    }
    if (!TakeByte(bytes[index++])) return false;
  }
  return true;
}

std::size_t CsvParser::TakeRows(std::string_view bytes, std::size_t index, bool& more) {
  std::size_t row_start = index;
  bool after_carriage_return = state_ == State::kAfterCarriageReturn;
  set_.views_end = bytes.data() + bytes.size();
  for (;;) {
    std::size_t end = std::min(bytes.size(), row_start + kWindow);
    Index window = IndexWindow(bytes, row_start, end);
    std::size_t window_start = row_start;
    bool whole =
        TakeIndexedRows(bytes, window, row_start, after_carriage_return, more) && !window.stopped;
    // The row left is cut by the bytes or the window, or holds a stop.
    if (!whole || end == bytes.size() || row_start == window_start) break;
  }
  state_ = after_carriage_return ? State::kAfterCarriageReturn : State::kFieldStart;
  return row_start;
}

CsvParser::Index CsvParser::IndexWindow(std::string_view bytes, std::size_t start,
                                        std::size_t end) {
  Index index;
  index.base = start;
  CsvMarks marks{marks_.data(), line_ends_.data()};
  index.stopped = IndexCsvMarks(bytes.data() + start, end - start, marks) < end - start;
  index.marks = marks.mark_count;
  index.line_ends = marks.line_end_count;
  return index;
}

bool CsvParser::TakeIndexedRows(std::string_view bytes, const Index& index, std::size_t& row_start,
                                bool& after_carriage_return, bool& more) {
  const char* base = bytes.data() + index.base;
  std::size_t first = 0;  // the mark of the line end before the row
  for (std::size_t end = 0; end < index.line_ends; ++end) {
    std::size_t last = line_ends_[end];
    std::size_t at = index.base + marks_[last];
    char c = bytes[at];
    if (at == row_start && c == '\n' && after_carriage_return) {
      after_carriage_return = false;  // the line feed of a CR LF
    } else {
      if (at > row_start && !ViewRow(base, first, last)) return false;
      lines_.CountEnd();
      more = EndRow();
      after_carriage_return = c == '\r';
      if (!more) {
        row_start = at + 1;
        return false;
      }
    }
    first = last;
    row_start = at + 1;
  }
  return true;
}

bool CsvParser::ViewRow(const char* base, std::size_t first, std::size_t last) {
  if (last - first != column_count_) return false;
  // Value k lies between marks first + k and first + k + 1.
  const std::uint32_t* bounds = marks_.data() + first;
  std::string_view* views = set_.views.data();
  if (fields_in_order_) {
    // The usual header, every field in the message's order and no other
    // column: the loop of a known length runs without a table.
    for (std::size_t field = 0; field < kOmmFieldCount; ++field) {
      std::uint32_t start = bounds[field] + 1;  // 0 after kLineEndBefore
      views[field] = std::string_view(base + start, bounds[field + 1] - start);
    }
  } else {
    for (const auto& [column, field] : fields_) {
      std::uint32_t start = bounds[column] + 1;
      views[field] = std::string_view(base + start, bounds[column + 1] - start);
    }
  }
  set_.given |= fields_mask_;
  set_.viewed |= fields_mask_;
  column_ = column_count_;
  row_has_text_ = true;
  return true;
}

bool CsvParser::TakeByte(char c) {
  // A LF pairs with a CR that comes right before it, never with one that a
  // quote or comma parts from it.
  if (c != '\r' && c != '\n') lines_.Interrupt();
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
      fields_in_order_ = column_count_ == kOmmFieldCount && fields_mask_.all();
      for (const auto& [column, field] : fields_) fields_in_order_ &= column == field;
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

// Reads the input with rows indexed or not.
void ReadCsv(text::TextReader& input, OmmSetSink& sink, bool index_rows) {
  // Blank lines passed over before the reader began count as lines.
  CsvParser parser(sink, input.LinesRead().value_or(0), index_rows);
  for (;;) {
    std::string_view bytes = input.TakeBytes();
    if (bytes.empty()) break;
    if (!parser.Take(bytes)) return;
    if (parser.AtCtrlZ()) break;
  }
  parser.Finish();
}

}  // namespace

void ReadOmmCsv(text::TextReader& input, OmmSetSink& sink) { ReadCsv(input, sink, true); }

namespace plain {

void ReadOmmCsv(text::TextReader& input, OmmSetSink& sink) { ReadCsv(input, sink, false); }

}  // namespace plain

}  // namespace solvarra::readers
