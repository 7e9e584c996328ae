#include "readers/omm/omm_json_reader.h"

#include <rapidjson/reader.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "readers/omm/omm_document_text.h"
#include "readers/omm/omm_json_window.h"
#include "text/text_file.h"

namespace solvarra::readers {

// RapidJSON's parser calls this (found through the stream's namespace) for
// the blanks before every token, in place of its own byte loop.
inline void SkipWhitespace(JsonStream& stream) { stream.SkipBlanks(); }

namespace {

// The `Word`'s bytes at `at` of `bytes`, as one number.
template <typename Word>
Word BytesAt(const char* bytes, std::size_t at) {
  Word word;
  std::memcpy(&word, bytes + at, sizeof word);
  return word;
}

// Whether the `length` bytes at `a` and at `b` are equal, `length` being
// from sizeof(Word) to three times that: the first, middle and last words
// compared, overlapping where the bytes are fewer.
template <typename Word>
bool SameWords(const char* a, const char* b, std::size_t length) {
  std::size_t middle = (length - sizeof(Word)) / 2;
  std::size_t last = length - sizeof(Word);
  return BytesAt<Word>(a, 0) == BytesAt<Word>(b, 0) &&
         BytesAt<Word>(a, middle) == BytesAt<Word>(b, middle) &&
         BytesAt<Word>(a, last) == BytesAt<Word>(b, last);
}

// Whether two short names are equal: for a field's dozen bytes a few words
// compared cost less than the call that `==` makes or a look at each byte.
bool SameName(std::string_view left, std::string_view right) {
  std::size_t length = left.size();
  if (length != right.size()) return false;
  if (length >= 8 && length <= 24) {
    return SameWords<std::uint64_t>(left.data(), right.data(), length);
  }
  if (length >= 4 && length < 8) return SameWords<std::uint32_t>(left.data(), right.data(), length);
  return left == right;
}

// The parser's events turned into messages: each object of the top-level
// array (or the top-level object itself) is one message, its keys the field
// names. Values under keys that name no field are passed over, nested ones
// included.
class OmmJsonHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, OmmJsonHandler> {
 public:
  // The values stand in the window while a message is read, as views.
  OmmJsonHandler(JsonStream& stream, JsonWindow& window, OmmSetSink& sink)
      : stream_(stream), window_(window), sink_(sink) {
    window.KeepValuesOf(set_);
  }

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
  JsonWindow& window_;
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
  set_.place = OmmDocumentPlace(window_.Line(), ++sets_begun_, "object");
}

// A number or a string: the field's value, or nothing for a null.
bool OmmJsonHandler::TakeValue(std::optional<std::string_view> value) {
  if (depth_ == set_depth_) {
    if (field_ && value) set_.SetView(*field_, *value);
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
  if (window_.TokenTooLong()) FailTooLong();
  // The parser stopped at the end of the input, the only place where the
  // stream gives it a NUL without one in the input.
  if (offset == stream_.Tell() && stream_.AtEnd()) Fail("JSON document cut short");
  FailOmmDocument(sink_,
                  OmmLineAndColumn(window_.Line(), window_.Column(offset)) + "JSON syntax error");
}

void OmmJsonHandler::Fail(std::string_view what) {
  FailOmmDocument(sink_, "line " + std::to_string(window_.Line()) + ": " + std::string(what));
}

// Numbers as their text, and text checked to be UTF-8, as JSON's is; strings
// decoded where they stand in the window.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseInsituFlag;

}  // namespace

void ReadOmmJson(text::TextReader& input, OmmSetSink& sink) {
  JsonWindow window(input);
  JsonStream stream(window);
  stream.SkipByteOrderMark();
  OmmJsonHandler handler(stream, window, sink);
  rapidjson::Reader parser;
  rapidjson::ParseResult result = parser.Parse<kParseFlags>(stream, handler);
  if (!result.IsError() || handler.stopped()) return;
  handler.FailParse(result.Code(), result.Offset());
}

}  // namespace solvarra::readers
