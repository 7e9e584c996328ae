#include "readers/omm/omm_kvn_reader.h"

#include <string>
#include <string_view>

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::string_view kVersionKey = "CCSDS_OMM_VERS";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whole lines of any length from the reader's bytes, ended by CR LF, LF or
// CR; a line that spans two reads is put together, the others are viewed
// where they stand.
class WholeLines {
 public:
  // Blank lines passed over before the reader began count as lines.
  WholeLines(text::TextReader& input, OmmSetSink& sink)
      : input_(input), sink_(sink), number_(input.LinesRead().value_or(0)) {}

  // The next line, false at the end of the input.
  bool Next(std::string_view& line);
  std::size_t number() const { return number_; }

 private:
  void FailLongLine() {
    sink_.FailBadData("line " + std::to_string(number_ + 1) + ": longer than 64 KiB");
  }

  text::TextReader& input_;
  OmmSetSink& sink_;
  std::string_view bytes_;
  std::string joined_;
  bool skip_line_feed_ = false;  // the last line ended in a CR at a read's end
  bool at_end_ = false;
  std::size_t number_;
};

bool WholeLines::Next(std::string_view& line) {
  joined_.clear();
  bool have_part = false;
  for (;;) {
    if (bytes_.empty()) {
      if (!at_end_) bytes_ = input_.TakeBytes();
      if (bytes_.empty()) {
        at_end_ = true;
        if (!have_part) return false;
        line = joined_;
        ++number_;
        return true;
      }
    }
    if (skip_line_feed_ && bytes_.front() == '\n') bytes_.remove_prefix(1);
    skip_line_feed_ = false;
    std::size_t stop = bytes_.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      joined_ += bytes_;
      have_part = true;
      bytes_ = {};
      if (joined_.size() > kLongestLine) FailLongLine();
      continue;
    }
    std::string_view part = bytes_.substr(0, stop);
    bool carriage_return = bytes_[stop] == '\r';
    bytes_.remove_prefix(stop + 1);
    if (carriage_return) {
      if (!bytes_.empty() && bytes_.front() == '\n') {
        bytes_.remove_prefix(1);
      } else if (bytes_.empty()) {
        skip_line_feed_ = true;
      }
    }
    if (joined_.size() + part.size() > kLongestLine) FailLongLine();
    ++number_;
    if (!have_part) {
      line = part;
    } else {
      joined_ += part;
      line = joined_;
    }
    return true;
  }
}

// A line that carries no value: a comment or a block marker.
bool IsPassedOver(std::string_view line) {
  if (line.empty() || line.starts_with("COMMENT")) return true;
  return line.find('=') == std::string_view::npos &&
         (line.ends_with("_START") || line.ends_with("_STOP"));
}

// The value without a unit in square brackets after it.
std::string_view WithoutUnit(std::string_view value) {
  if (value.ends_with(']')) {
    std::size_t open = value.rfind('[');
    if (open != std::string_view::npos) value = Trimmed(value.substr(0, open));
  }
  return value;
}

}  // namespace

void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink) {
  WholeLines lines(input, sink);
  OmmSet set;
  bool in_message = false;
  std::string_view line;
  bool first_line = true;
  while (lines.Next(line)) {
    // A UTF-8 byte-order mark may open the text, as editors on Windows write it.
    if (first_line && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    first_line = false;
    line = Trimmed(line);
    if (IsPassedOver(line)) continue;
    // Made only where a message needs it, not for every line.
    auto place = [&] { return "line " + std::to_string(lines.number()); };
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) sink.FailBadData(place() + ": no KEY = value");
    std::string_view key = Trimmed(line.substr(0, equals));
    std::string_view value = Trimmed(line.substr(equals + 1));
    // A name may end in brackets of its own ("COSMOS 2425 [GLONASS-M]"):
    // only a number carries a unit.
    if (key != kOmmFieldNames[static_cast<std::size_t>(OmmField::kObjectName)]) {
      value = WithoutUnit(value);
    }
    if (key == kVersionKey) {
      if (in_message && !sink.TakeSet(set)) return;
      set.Clear();
      set.place = place();
      in_message = true;
      continue;
    }
    if (!in_message) sink.FailBadData(place() + ": no " + std::string(kVersionKey) + " yet");
    if (std::optional<OmmField> field = OmmFieldNamed(key)) set.Set(*field, value);
  }
  if (in_message) sink.TakeSet(set);
}

}  // namespace solvarra::readers
