#include "readers/omm/omm_json_reader.h"

#include <rapidjson/reader.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "readers/omm/omm_document_text.h"
#include "text/byte_order_mark.h"
#include "text/line_end_counter.h"
#include "text/text_file.h"

namespace solvarra::readers {

namespace {

// Whether two short names are equal: a byte loop, which for a field's
// dozen bytes costs less than the call that `==` makes.
bool SameName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t index = 0; index < left.size(); ++index) {
    if (left[index] != right[index]) return false;
  }
  return true;
}

constexpr bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The input as RapidJSON's input stream: the reader's chunks taken as they
// come, a byte at a time, with no copy. The stream keeps every token within
// kLongestOmmToken: it gives the parser no byte past that many after the
// token's first (the parser then sees the end and fails, and the stream
// says why), so that a token never grows the parser's buffer without
// bound. The blanks between tokens are passed over here (SkipBlanks), which
// counts the line ends for the messages: JSON allows them nowhere else. A
// Ctrl-Z there ends the input, as it ends a DOS editor's file.
class JsonStream {
 public:
  using Ch = char;

  // Blank lines passed over before the reader began count as lines.
  explicit JsonStream(text::TextReader& input)
      : input_(input), lines_(input.LinesRead().value_or(0)) {}

  Ch Peek() { return next_ < stop_ ? *next_ : PeekAtStop(); }
  Ch Take() {
    if (next_ < stop_) return *next_++;
    Ch c = PeekAtStop();
    if (next_ < stop_) ++next_;
    return c;
  }
  // The bytes taken so far.
  std::size_t Tell() const { return chunk_offset_ + static_cast<std::size_t>(next_ - start_); }
  // Only an in-place parse writes to its stream; this one is read only.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  // Passes over the blanks at the stream's position, counting line ends; a
  // run longer than a token may be ends the stream as a token too long does.
  // Called before every token, and most tokens follow no blank: inline.
  void SkipBlanks() {
    if (next_ < stop_ && !IsJsonBlank(*next_) && *next_ != text::kCtrlZ) {
      LimitTokenFromHere();
    } else {
      SkipBlankRun();
    }
  }
  // Passes over a byte-order mark that begins the input.
  void SkipByteOrderMark();
  // True once the stream ended at a token longer than kLongestOmmToken.
  bool TokenTooLong() const { return token_too_long_; }
  // True once every byte up to the input's end (or its Ctrl-Z) is taken.
  bool AtEnd() { return Peek() == '\0' && ended_; }
  // The line of the next byte, from 1, and its column in bytes.
  std::uint64_t Line() const { return lines_.Line(); }
  std::uint64_t Column(std::size_t offset) const { return offset - line_start_ + 1; }

 private:
  Ch PeekAtStop();
  bool Pull();
  void SkipBlankRun();
  // The stream gives no byte from `limit` (an offset) on.
  void LimitTo(std::size_t limit);
  // The token that begins at the stream's position may run to the limit; a
  // string's counts its quotes too. Called before every token, so inline.
  void LimitTokenFromHere() {
    constexpr std::size_t kRoom = kLongestOmmToken + 2;
    limit_ = Tell() + kRoom;
    stop_ = static_cast<std::size_t>(end_ - next_) > kRoom ? next_ + kRoom : end_;
  }

  text::TextReader& input_;
  const char* start_ = nullptr;  // the chunk being taken
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  const char* stop_ = nullptr;    // where the fast path ends: the chunk's end or the limit
  std::size_t chunk_offset_ = 0;  // the bytes before start_
  std::size_t limit_ = SIZE_MAX;  // the offset the current token may not reach
  text::LineEndCounter lines_;
  std::size_t line_start_ = 0;  // the offset of the current line's first byte
  bool ended_ = false;
  bool token_too_long_ = false;
};

void JsonStream::LimitTo(std::size_t limit) {
  limit_ = limit;
  std::size_t room = limit - chunk_offset_;
  stop_ = room < static_cast<std::size_t>(end_ - start_) ? start_ + room : end_;
}

// At the end of the chunk, the input or the limit: the next byte, or a NUL
// for the end that the parser takes for the input's.
JsonStream::Ch JsonStream::PeekAtStop() {
  while (!ended_ && next_ == stop_) {
    if (Tell() >= limit_) {
      token_too_long_ = ended_ = true;
    } else if (stop_ == end_ && !Pull()) {
      ended_ = true;
    }
  }
  return ended_ ? '\0' : *next_;
}

bool JsonStream::Pull() {
  chunk_offset_ += static_cast<std::size_t>(end_ - start_);
  std::string_view chunk = input_.TakeBytes();
  start_ = next_ = chunk.data();
  end_ = start_ + chunk.size();
  LimitTo(limit_);
  return !chunk.empty();
}

void JsonStream::SkipBlankRun() {
  // The byte after the longest run may still be looked at.
  std::size_t run_start = Tell();
  LimitTo(run_start + kLongestOmmToken + 1);
  for (Ch c = Peek(); IsJsonBlank(c); c = Peek()) {
    if (Tell() - run_start == kLongestOmmToken) {
      token_too_long_ = ended_ = true;
      stop_ = next_;
      return;
    }
    lines_.Take(c);
    ++next_;
    if (c == '\r' || c == '\n') line_start_ = Tell();
  }
  lines_.Interrupt();
  if (Peek() == text::kCtrlZ) {
    ended_ = true;
    stop_ = next_;
    return;
  }
  if (!ended_) LimitTokenFromHere();
}

void JsonStream::SkipByteOrderMark() {
  for (char mark : text::kUtf8ByteOrderMark) {
    if (Peek() != mark) return;
    Take();
  }
}

// RapidJSON's parser calls this (found through the stream's namespace) for
// the blanks before every token, in place of its own byte loop.
inline void SkipWhitespace(JsonStream& stream) { stream.SkipBlanks(); }

// The parser's events turned into messages: each object of the top-level
// array (or the top-level object itself) is one message, its keys the field
// names. Values under keys that name no field are passed over, nested ones
// included.
class OmmJsonHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, OmmJsonHandler> {
 public:
  OmmJsonHandler(JsonStream& stream, OmmSetSink& sink) : stream_(stream), sink_(sink) {}

  // True when the sink took no more and the parse stopped there.
  bool stopped() const { return stopped_; }

  bool Null() { return TakeValue(std::nullopt); }
  bool Bool(bool) { return TakeNonValue(); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (length > kLongestOmmToken) FailTooLong();
    return TakeValue(std::string_view(text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return TakeValue(std::string_view(text, length));
  }
  bool Key(const char* name, rapidjson::SizeType length, bool);
  bool StartObject();
  bool EndObject(rapidjson::SizeType);
  bool StartArray();
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  // Says what stopped the parse at `offset` when it was no end of the
  // handler's own choosing.
  [[noreturn]] void FailParse(rapidjson::ParseErrorCode code, std::size_t offset);
  [[noreturn]] void FailTooLong() { Fail("token longer than 64 KiB"); }

 private:
  enum class Document { kUnknown, kArray, kObject };
  static constexpr int kNoSet = -1;
  // Deeper nesting than any message needs is bad data, so that the parser's
  // stack of open arrays and objects stays small.
  static constexpr int kDeepestNesting = 512;

  static constexpr std::array<std::size_t, kOmmFieldCount + 1> FieldsInOrder() {
    std::array<std::size_t, kOmmFieldCount + 1> after{};
    for (std::size_t index = 0; index < kOmmFieldCount; ++index) after[index] = index + 1;
    after[kOmmFieldCount] = 0;
    return after;
  }

  bool TakeValue(std::optional<std::string_view> value);
  bool TakeNonValue();
  void Open();
  void BeginSet();
  [[noreturn]] void Fail(std::string_view what);
  // The field's value is an array, an object or a truth value.
  [[noreturn]] void FailField() { FailOmmDocument(sink_, BadOmmField(set_.place, *field_)); }

  JsonStream& stream_;
  OmmSetSink& sink_;
  OmmSet set_;
  std::bitset<kOmmFieldCount> named_;  // the fields the message's keys named so far
  Document document_ = Document::kUnknown;
  int depth_ = 0;                  // the arrays and objects open
  int set_depth_ = kNoSet;         // the depth inside a message's object
  std::optional<OmmField> field_;  // the field the last key of the message named
  // For each field, and for an object's start (kOmmFieldCount), the field
  // whose key came next last time; the last field named in this object.
  std::array<std::size_t, kOmmFieldCount + 1> field_after_ = FieldsInOrder();
  std::size_t last_named_ = kOmmFieldCount;
  std::uint64_t sets_begun_ = 0;
  bool stopped_ = false;
};

bool OmmJsonHandler::Key(const char* name, rapidjson::SizeType length, bool) {
  if (depth_ != set_depth_) return true;
  std::string_view key(name, length);
  // A source writes every object's keys in one order: the field that
  // followed the last one named in the object before is tried first.
  std::size_t& guess = field_after_[last_named_];
  if (guess < kOmmFieldCount && SameName(kOmmFieldNames[guess], key)) {
    field_ = static_cast<OmmField>(guess);
  } else {
    field_ = OmmFieldNamed(key);
    if (!field_) return true;
    guess = static_cast<std::size_t>(*field_);
  }
  std::size_t index = static_cast<std::size_t>(*field_);
  last_named_ = index;
  if (named_.test(index)) {
    FailOmmDocument(sink_,
                    set_.place.Text() + ": " + std::string(kOmmFieldNames[index]) + " given twice");
  }
  named_.set(index);
  return true;
}

void OmmJsonHandler::Open() {
  if (++depth_ > kDeepestNesting) Fail("JSON nested too deep");
}

bool OmmJsonHandler::StartObject() {
  if (depth_ == 0) document_ = Document::kObject;
  if (depth_ == set_depth_ && field_) FailField();
  Open();
  if (depth_ == (document_ == Document::kArray ? 2 : 1)) BeginSet();
  return true;
}

bool OmmJsonHandler::EndObject(rapidjson::SizeType) {
  bool closes_set = depth_ == set_depth_;
  --depth_;
  if (!closes_set) return true;
  set_depth_ = kNoSet;
  field_.reset();
  if (sink_.TakeSet(set_)) return true;
  stopped_ = true;
  return false;
}

bool OmmJsonHandler::StartArray() {
  if (depth_ == 0) {
    document_ = Document::kArray;
  } else if (depth_ == set_depth_) {
    if (field_) FailField();
  } else if (document_ == Document::kArray && depth_ == 1) {
    Fail("JSON value is no object");
  }
  Open();
  return true;
}

void OmmJsonHandler::BeginSet() {
  set_.Clear();
  named_.reset();
  last_named_ = kOmmFieldCount;
  set_depth_ = depth_;
  field_.reset();
  set_.place = OmmDocumentPlace(stream_.Line(), ++sets_begun_, "object");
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

void OmmJsonHandler::FailParse(rapidjson::ParseErrorCode, std::size_t offset) {
  if (stream_.TokenTooLong()) FailTooLong();
  // The parser stopped at the end of the input, the only place where the
  // stream gives it a NUL without one in the input.
  if (offset == stream_.Tell() && stream_.AtEnd()) Fail("JSON document cut short");
  FailOmmDocument(sink_,
                  OmmLineAndColumn(stream_.Line(), stream_.Column(offset)) + "JSON syntax error");
}

void OmmJsonHandler::Fail(std::string_view what) {
  FailOmmDocument(sink_, "line " + std::to_string(stream_.Line()) + ": " + std::string(what));
}

// Numbers as their text, and text checked to be UTF-8, as JSON's is.
constexpr unsigned kParseFlags =
    rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace

void ReadOmmJson(text::TextReader& input, OmmSetSink& sink) {
  JsonStream stream(input);
  stream.SkipByteOrderMark();
  OmmJsonHandler handler(stream, sink);
  rapidjson::Reader parser;
  rapidjson::ParseResult result = parser.Parse<kParseFlags>(stream, handler);
  if (!result.IsError() || handler.stopped()) return;
  handler.FailParse(result.Code(), result.Offset());
}

}  // namespace solvarra::readers
