#include "readers/omm/omm_kvn_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "end/run_end.h"
#include "text/blank_trim.h"
#include "text/byte_order_mark.h"
#include "text/line_end_counter.h"
#include "text/simd_scan.h"
#include "text/text_file.h"

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::string_view kVersionKey = "CCSDS_OMM_VERS";

// A blank or a tab: asked of each line's ends and of the blanks around its "=".
constexpr bool IsBlank(char c) { return text::kSpacesAndTabs.Has(c); }

// The keys a line is looked up by: the message's fields in the order of
// OmmField, then the version key that opens a message.
constexpr std::size_t kVersionIndex = kOmmFieldCount;
constexpr std::size_t kKeyCount = kOmmFieldCount + 1;
constexpr std::array<std::string_view, kKeyCount> MakeKeyNames() {
  std::array<std::string_view, kKeyCount> names{};
  for (std::size_t index = 0; index < kOmmFieldCount; ++index) names[index] = kOmmFieldNames[index];
  names[kVersionIndex] = kVersionKey;
  return names;
}
constexpr std::array<std::string_view, kKeyCount> kKeyNames = MakeKeyNames();

// The keys of each length, so that a line's key is held against the few of
// its length only rather than against all of them.
constexpr std::size_t kShortestKey = 4;
constexpr std::size_t kLongestKey = 19;
constexpr std::size_t kMostOfOneLength = 4;
struct KeysOfLength {
  std::array<std::uint8_t, kMostOfOneLength> index{};
  std::size_t count = 0;
};

constexpr std::array<KeysOfLength, kLongestKey + 1> MakeKeysByLength() {
  std::array<KeysOfLength, kLongestKey + 1> table{};
  for (std::size_t index = 0; index < kKeyCount; ++index) {
    // A key out of these bounds, or one length too many, does not build.
    if (kKeyNames[index].size() < kShortestKey) throw "key shorter than the comparison reads";
    KeysOfLength& keys = table.at(kKeyNames[index].size());
    keys.index.at(keys.count++) = static_cast<std::uint8_t>(index);
  }
  return table;
}
constexpr std::array<KeysOfLength, kLongestKey + 1> kKeysByLength = MakeKeysByLength();

template <typename Word>
Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether the `length` bytes (4 to kLongestKey) at `a` and `b` are the same,
// compared a word at a time: the first and the last word overlap where the
// length is no multiple of the word.
bool SameKeyBytes(const char* a, const char* b, std::size_t length) {
  if (length < 8) {
    return LoadWord<std::uint32_t>(a) == LoadWord<std::uint32_t>(b) &&
           LoadWord<std::uint32_t>(a + length - 4) == LoadWord<std::uint32_t>(b + length - 4);
  }
  return LoadWord<std::uint64_t>(a) == LoadWord<std::uint64_t>(b) &&
         (length <= 16 || LoadWord<std::uint64_t>(a + 8) == LoadWord<std::uint64_t>(b + 8)) &&
         LoadWord<std::uint64_t>(a + length - 8) == LoadWord<std::uint64_t>(b + length - 8);
}

// The index of the key (a field or the version key) that `key` names
// exactly; nothing for the keys the record does not need.
std::optional<std::size_t> KeyIndex(std::string_view key) {
  if (key.size() > kLongestKey) return std::nullopt;
  const KeysOfLength& keys = kKeysByLength[key.size()];
  for (std::size_t i = 0; i < keys.count; ++i) {
    if (SameKeyBytes(kKeyNames[keys.index[i]].data(), key.data(), key.size())) {
      return keys.index[i];
    }
  }
  return std::nullopt;
}

// The value without a unit in square brackets after it.
std::string_view WithoutUnit(std::string_view value) {
  if (value.ends_with(']')) {
    std::size_t open = value.rfind('[');
    if (open != std::string_view::npos)
      value = text::TrimBack(value.substr(0, open), text::kSpacesAndTabs);
  }
  return value;
}

// Whole lines from the reader's bytes, ended by CR LF, LF or CR. A Ctrl-Z
// ends the input, as it ends a DOS text file: nothing after it is read. A
// line that lies within one read is viewed where it stands; one that spans
// two reads is put together.
class KvnLines {
 public:
  // Blank lines passed over before the reader began count as lines.
  KvnLines(text::TextReader& input, OmmSetSink& sink)
      : input_(input), sink_(sink), lines_(input.LinesRead().value_or(0)) {}

  // The next line, false at the end of the input. Most lines lie whole in
  // the read before them and are taken here; the others by NextAcrossReads.
  bool Next(std::string_view& line) {
    if (!skip_line_feed_) {
      auto left = static_cast<std::size_t>(end_ - next_);
      std::size_t length = LineLength(next_, left);
      std::size_t stop = length;
      if (stop + 1 < left && next_[stop] == '\r' && next_[stop + 1] == '\n') ++stop;
      if (stop < left && next_[stop] == '\n' && length <= kLongestLine) {
        line = std::string_view(next_, length);
        next_ += stop + 1;
        lines_.CountEnd();
        line_in_read_ = true;
        return true;
      }
    }
    return NextAcrossReads(line);
  }
  // The number of the line given last.
  std::size_t number() const { return lines_.Line() - 1; }
  // Whether the line given last stands in the last read, where a view of it
  // holds until the next read, rather than put together.
  bool LineInRead() const { return line_in_read_; }
  // Has the values that `set` views copied into it before each read, which
  // ends the views.
  void KeepViewsOf(OmmSet& set) { viewing_ = &set; }

 private:
  // The index of the first line stop of the `left` bytes, or `left`. Most
  // lines are shorter than 64 bytes: their 64 are marked at once, without a
  // loop whose end would depend on where the line ends.
  static std::size_t LineLength(const char* bytes, std::size_t left) {
    if (left < 64) return text::FindLineStop(bytes, left);
    std::uint64_t stops = text::ByteMarks64(bytes, '\n', '\r', text::kCtrlZ);
    if (stops != 0) return static_cast<std::size_t>(std::countr_zero(stops));
    return 64 + text::FindLineStop(bytes + 64, left - 64);
  }
  // The next line where it ends with a read, a lone CR or a Ctrl-Z.
  bool NextAcrossReads(std::string_view& line);
  // Takes the next read; false at the end of the input.
  bool Refill();
  // Takes the line stop at next_, a CR's LF with it where it is there.
  void TakeLineStop();
  void CheckLength(std::size_t length) {
    if (length > kLongestLine) {
      sink_.FailBadData("line " + std::to_string(lines_.Line()) + ": longer than 64 KiB");
    }
  }

  text::TextReader& input_;
  OmmSetSink& sink_;
  const char* next_ = nullptr;  // [next_, end_): the bytes of the last read not yet taken
  const char* end_ = nullptr;
  std::string joined_;
  bool skip_line_feed_ = false;  // the last line ended in a CR at a read's end
  bool at_end_ = false;
  // The lines given so far: the splitter finds each line's end, a CR LF
  // paired, and counts it here, where every reader's count follows one rule.
  text::LineEndCounter lines_;
  bool line_in_read_ = false;
  OmmSet* viewing_ = nullptr;
};

bool KvnLines::Refill() {
  if (at_end_) return false;
  if (viewing_ != nullptr) {
    for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
      auto field = static_cast<OmmField>(index);
      if (viewing_->viewed.test(index)) viewing_->Set(field, viewing_->Value(field));
    }
  }
  std::string_view bytes = input_.TakeBytes();
  at_end_ = bytes.empty();
  next_ = bytes.data();
  end_ = next_ + bytes.size();
  return !at_end_;
}

void KvnLines::TakeLineStop() {
  char stop = *next_++;
  if (stop == text::kCtrlZ) {
    at_end_ = true;
    next_ = end_;
  } else if (stop == '\r') {
    if (next_ == end_) {
      skip_line_feed_ = true;
    } else if (*next_ == '\n') {
      ++next_;
    }
  }
}

bool KvnLines::NextAcrossReads(std::string_view& line) {
  joined_.clear();
  bool have_part = false;
  for (;;) {
    if (next_ == end_ && !Refill()) {
      if (!have_part) return false;
      line = joined_;
      lines_.CountEnd();
      line_in_read_ = false;
      return true;
    }
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (*next_ == '\n' && ++next_ == end_) continue;
    }
    std::size_t length = text::FindLineStop(next_, static_cast<std::size_t>(end_ - next_));
    std::string_view part(next_, length);
    next_ += length;
    CheckLength(joined_.size() + length);
    if (next_ == end_) {  // the line goes on in the next read
      joined_ += part;
      have_part = true;
      continue;
    }
    TakeLineStop();
    lines_.CountEnd();
    line_in_read_ = !have_part;
    if (!have_part) {
      line = part;
    } else {
      joined_ += part;
      line = joined_;
    }
    return true;
  }
}

// A line's key, without the blanks around it, and the key it names: a field,
// the version key, or none.
struct LineKey {
  std::string_view text;
  std::optional<std::size_t> index;
};

// The first `length` bytes at `a` and `b` are the same; inline, a word at a
// time, as it is asked of every line.
bool SameBytes(const char* a, const char* b, std::size_t length) {
  if (length >= 8) {
    for (std::size_t at = 0; at + 8 < length; at += 8) {
      if (LoadWord<std::uint64_t>(a + at) != LoadWord<std::uint64_t>(b + at)) return false;
    }
    return LoadWord<std::uint64_t>(a + length - 8) == LoadWord<std::uint64_t>(b + length - 8);
  }
  if (length >= 4) return SameKeyBytes(a, b, length);
  return std::memcmp(a, b, length) == 0;
}

// The keys of the message before, in their order. A document's messages
// mostly give the same keys in the same order, so a line that begins with
// the key its place had in the message before, then "=", is taken without a
// search for its "=" or a look-up of its key; any other line is looked at
// whole, and its key kept for the next message.
class KeyLayout {
 public:
  // The key and value of `line` (trimmed, not empty) when it begins with
  // the key kept for `place`, followed by blanks and "=" (the key holds no
  // "=", so that is the line's first); false for any other.
  bool Match(std::size_t place, std::string_view line, LineKey& key,
             std::string_view& value) const {
    if (place >= kPlaces) return false;
    const Kept& kept = kept_[place];
    std::size_t size = kept.text.size();
    if (size == 0 || line.size() <= size || !SameBytes(line.data(), kept.text.data(), size)) {
      return false;
    }
    const char* at = line.data() + size;
    const char* end = line.data() + line.size();
    while (at != end && IsBlank(*at)) ++at;
    if (at == end || *at != '=') return false;
    ++at;
    while (at != end && IsBlank(*at)) ++at;
    key = LineKey{line.substr(0, size), kept.index};
    value = std::string_view(at, static_cast<std::size_t>(end - at));
    return true;
  }
  void Keep(std::size_t place, const LineKey& key) {
    if (place >= kPlaces) return;
    kept_[place].text.assign(key.text);
    kept_[place].index = key.index;
  }

 private:
  // Places kept: more than a message of the usual keys has.
  static constexpr std::size_t kPlaces = 64;
  struct Kept {
    std::string text;
    std::optional<std::size_t> index;
  };
  std::array<Kept, kPlaces> kept_;
};

// The messages of the lines: each line trimmed once, its key looked up, its
// value set in the message that the last version line opened.
class KvnMessages {
 public:
  KvnMessages(KvnLines& lines, OmmSetSink& sink) : lines_(lines), sink_(sink) {
    lines_.KeepViewsOf(set_);
  }
  KvnMessages(const KvnMessages&) = delete;
  KvnMessages& operator=(const KvnMessages&) = delete;

  // Takes one line; false once the sink takes no more.
  bool TakeLine(std::string_view line);
  // The input has ended: the last message is handed on.
  void Finish() {
    if (in_message_) sink_.TakeSet(set_);
  }

 private:
  // A line that holds no "=": a block marker, or bad data.
  void TakeLineWithoutKey(std::string_view line);
  // A line's key and value, each without the blanks around it.
  bool TakeKeyLine(const LineKey& key, std::string_view value);
  // A version line: the message before it is handed on, a new one begins.
  bool StartMessage();
  // A key other than the version key, in a message.
  void TakeKey(const LineKey& key, std::string_view value);
  [[noreturn]] void Fail(std::string_view what) {
    sink_.FailBadData("line " + std::to_string(lines_.number()) + ": " + std::string(what));
    throw end::RunEnd::DataFailure();  // the sink ends the run; a call of it is not seen so
  }

  KvnLines& lines_;
  OmmSetSink& sink_;
  OmmSet set_;
  bool in_message_ = false;
  // The message's first key after its version line: given again, it shows
  // that a new message began without one.
  std::string first_key_;
  bool have_first_key_ = false;
  KeyLayout layout_;
  std::size_t place_ = 0;  // of the line among the message's key lines
};

bool KvnMessages::TakeLine(std::string_view line) {
  line = text::Trim(line, text::kSpacesAndTabs);
  const char* begin = line.data();
  const char* end = begin + line.size();
  // A comment or a blank line carries no value.
  if (line.empty() || line.starts_with("COMMENT")) return true;
  LineKey key;
  std::string_view value;
  if (!layout_.Match(place_, line, key, value)) {
    const auto* equals = static_cast<const char*>(std::memchr(begin, '=', line.size()));
    if (equals == nullptr) {
      TakeLineWithoutKey(line);
      return true;
    }
    const char* key_end = equals;
    while (key_end != begin && IsBlank(key_end[-1])) --key_end;
    const char* value_start = equals + 1;
    while (value_start != end && IsBlank(*value_start)) ++value_start;
    key.text = std::string_view(begin, static_cast<std::size_t>(key_end - begin));
    key.index = KeyIndex(key.text);
    value = std::string_view(value_start, static_cast<std::size_t>(end - value_start));
    layout_.Keep(place_, key);
  }
  ++place_;
  return TakeKeyLine(key, value);
}

void KvnMessages::TakeLineWithoutKey(std::string_view line) {
  // The block markers of later versions: META_START, DATA_STOP ...
  if (!line.ends_with("_START") && !line.ends_with("_STOP")) Fail("no KEY = value");
}

bool KvnMessages::TakeKeyLine(const LineKey& key, std::string_view value) {
  if (key.index == kVersionIndex) return StartMessage();
  if (!in_message_) Fail("no " + std::string(kVersionKey) + " yet");
  TakeKey(key, value);
  return true;
}

bool KvnMessages::StartMessage() {
  if (in_message_ && !sink_.TakeSet(set_)) return false;
  set_.Clear();
  set_.place = text::TextPlace::OfLine(lines_.number());
  in_message_ = true;
  have_first_key_ = false;
  place_ = 0;
  return true;
}

void KvnMessages::TakeKey(const LineKey& key, std::string_view value) {
  if (!have_first_key_) {
    first_key_.assign(key.text);
    have_first_key_ = true;
  } else if (key.text.size() == first_key_.size() && key.text == first_key_) {
    Fail("no " + std::string(kVersionKey));
  }
  if (!key.index) return;  // a key the record does not need
  auto field = static_cast<OmmField>(*key.index);
  if (set_.Has(field)) Fail(std::string(key.text) + " twice");
  // A name may end in brackets of its own ("COSMOS 2425 [GLONASS-M]"):
  // only a number carries a unit.
  if (field != OmmField::kObjectName) value = WithoutUnit(value);
  // A value in the read is viewed where it stands, not copied; the lines
  // copy it before the next read.
  if (lines_.LineInRead()) {
    set_.SetView(field, value);
  } else {
    set_.Set(field, value);
  }
}

}  // namespace

void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink) {
  KvnLines lines(input, sink);
  KvnMessages messages(lines, sink);
  std::string_view line;
  if (!lines.Next(line)) return;
  // A UTF-8 byte-order mark may open the text, as editors on Windows write it.
  text::SkipByteOrderMark(line);
  do {
    if (!messages.TakeLine(line)) return;
  } while (lines.Next(line));
  messages.Finish();
}

}  // namespace solvarra::readers
