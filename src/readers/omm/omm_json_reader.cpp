#include "readers/omm/omm_json_reader.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "readers/omm/omm_document_text.h"

namespace solvarra::readers {

namespace {

using Json = nlohmann::json;

// The input's bytes as the parser takes them one by one, pulled from the
// reader a chunk at a time, with the line ends taken so far counted for the
// messages: a carriage return, a line feed, or the two together end a line.
class ByteCursor {
 public:
  // Blank lines passed over before the reader began count as lines.
  explicit ByteCursor(text::TextReader& input)
      : input_(input), line_ends_(input.LinesRead().value_or(0)) {}

  // Pulls the next chunk once the last is taken; true when no byte is left.
  bool AtEnd() { return next_ == end_ && !Pull(); }
  const char& Current() const { return *next_; }
  void Advance() { ++next_; }
  // The bytes taken so far.
  std::uint64_t Taken() const { return chunk_offset_ + static_cast<std::uint64_t>(next_ - start_); }
  // The line of the last byte taken, from 1.
  std::uint64_t Line() {
    CountLineEndsBefore(next_);
    return line_ends_ + 1;
  }
  // The column of the last byte taken on its line, from 1 (in bytes).
  std::uint64_t Column() {
    CountLineEndsBefore(next_);
    return Taken() - line_start_;
  }

 private:
  bool Pull();
  void CountLineEndsBefore(const char* stop);

  text::TextReader& input_;
  const char* start_ = nullptr;  // the chunk being taken
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t chunk_offset_ = 0;  // the bytes before start_
  const char* counted_ = nullptr;   // line ends are counted before it
  std::uint64_t line_ends_;
  std::uint64_t line_start_ = 0;  // the offset of the first byte of the current line
  bool after_carriage_return_ = false;
};

bool ByteCursor::Pull() {
  CountLineEndsBefore(end_);
  chunk_offset_ += static_cast<std::uint64_t>(end_ - start_);
  std::string_view chunk = input_.TakeBytes();
  start_ = next_ = counted_ = chunk.data();
  end_ = start_ + chunk.size();
  return !chunk.empty();
}

void ByteCursor::CountLineEndsBefore(const char* stop) {
  for (; counted_ < stop; ++counted_) {
    char byte = *counted_;
    bool line_end = byte == '\r' || (byte == '\n' && !after_carriage_return_);
    after_carriage_return_ = byte == '\r';
    if (byte == '\r' || byte == '\n') {
      line_start_ = chunk_offset_ + static_cast<std::uint64_t>(counted_ - start_) + 1;
    }
    if (line_end) ++line_ends_;
  }
}

// The cursor as the parser's iterator over the input; the default one is its
// end, which the cursor equals once no byte is left.
class ByteIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ByteIterator() = default;
  explicit ByteIterator(ByteCursor& cursor) : cursor_(&cursor) {}

  reference operator*() const { return cursor_->Current(); }
  ByteIterator& operator++() {
    cursor_->Advance();
    return *this;
  }
  void operator++(int) { cursor_->Advance(); }
  friend bool operator==(const ByteIterator& left, const ByteIterator& right) {
    return left.AtEnd() == right.AtEnd();
  }

 private:
  bool AtEnd() const { return cursor_ == nullptr || cursor_->AtEnd(); }

  ByteCursor* cursor_ = nullptr;
};

// The parser's events turned into messages: each object of the top-level
// array (or the top-level object itself) is one message, its keys the field
// names. Values under keys that name no field are passed over, nested ones
// included.
class OmmJsonHandler {
 public:
  OmmJsonHandler(ByteCursor& cursor, OmmSetSink& sink) : cursor_(cursor), sink_(sink) {}

  // True when the sink took no more and the parse stopped there.
  bool stopped() const { return stopped_; }

  bool null() { return TakeValue(std::nullopt); }
  bool boolean(bool) { return TakeNonValue(); }
  bool number_integer(Json::number_integer_t value) { return TakeValue(std::to_string(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return TakeValue(std::to_string(value)); }
  bool number_float(Json::number_float_t, const std::string& text) { return TakeValue(text); }
  bool string(std::string& value) { return TakeValue(value); }
  bool binary(Json::binary_t&) { return true; }  // JSON text has none
  bool key(std::string& name) {
    if (depth_ == set_depth_) field_ = OmmFieldNamed(name);
    return true;
  }
  bool start_object(std::size_t);
  bool end_object();
  bool start_array(std::size_t);
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&);

 private:
  enum class Document { kUnknown, kArray, kObject };
  static constexpr int kNoSet = -1;

  bool TakeValue(std::optional<std::string_view> value);
  bool TakeNonValue();
  void BeginSet();
  [[noreturn]] void Fail(std::string_view what);
  // The field's value is an array, an object or a truth value.
  [[noreturn]] void FailField() { FailOmmDocument(sink_, BadOmmField(set_.place, *field_)); }

  ByteCursor& cursor_;
  OmmSetSink& sink_;
  OmmSet set_;
  Document document_ = Document::kUnknown;
  int depth_ = 0;                  // the arrays and objects open
  int set_depth_ = kNoSet;         // the depth inside a message's object
  std::optional<OmmField> field_;  // the field the last key of the message named
  std::uint64_t sets_begun_ = 0;
  bool stopped_ = false;
};

bool OmmJsonHandler::start_object(std::size_t) {
  if (depth_ == 0) document_ = Document::kObject;
  if (depth_ == set_depth_ && field_) FailField();
  ++depth_;
  if (depth_ == (document_ == Document::kArray ? 2 : 1)) BeginSet();
  return true;
}

bool OmmJsonHandler::end_object() {
  bool closes_set = depth_ == set_depth_;
  --depth_;
  if (!closes_set) return true;
  set_depth_ = kNoSet;
  field_.reset();
  if (sink_.TakeSet(set_)) return true;
  stopped_ = true;
  return false;
}

bool OmmJsonHandler::start_array(std::size_t) {
  if (depth_ == 0) {
    document_ = Document::kArray;
  } else if (depth_ == set_depth_) {
    if (field_) FailField();
  } else if (document_ == Document::kArray && depth_ == 1) {
    Fail("JSON value is no object");
  }
  ++depth_;
  return true;
}

void OmmJsonHandler::BeginSet() {
  set_.Clear();
  set_depth_ = depth_;
  field_.reset();
  set_.place = OmmDocumentPlace(cursor_.Line(), ++sets_begun_, "object");
}

// A number or a string: the field's value, or nothing for a null.
bool OmmJsonHandler::TakeValue(std::optional<std::string_view> value) {
  if (depth_ == set_depth_) {
    if (field_ && value) set_.Set(*field_, *value);
    field_.reset();
    return true;
  }
  if (depth_ == 0) Fail("JSON value is no object");
  if (document_ == Document::kArray && depth_ == 1) {
    Fail("JSON value is no object");
  }
  return true;  // within a value that no field names
}

bool OmmJsonHandler::TakeNonValue() {
  if (depth_ == set_depth_ && field_) FailField();
  return TakeValue(std::nullopt);
}

bool OmmJsonHandler::parse_error(std::size_t position, const std::string&,
                                 const nlohmann::detail::exception&) {
  // The parser counts a read past the last byte as one more byte read.
  if (position > cursor_.Taken()) Fail("JSON document cut short");
  FailOmmDocument(sink_, OmmLineAndColumn(cursor_.Line(), cursor_.Column()) + "JSON syntax error");
}

void OmmJsonHandler::Fail(std::string_view what) {
  FailOmmDocument(sink_, "line " + std::to_string(cursor_.Line()) + ": " + std::string(what));
}

}  // namespace

void ReadOmmJson(text::TextReader& input, OmmSetSink& sink) {
  ByteCursor cursor(input);
  OmmJsonHandler handler(cursor, sink);
  Json::sax_parse(ByteIterator(cursor), ByteIterator(), &handler);
}

}  // namespace solvarra::readers
