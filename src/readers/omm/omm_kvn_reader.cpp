#include "readers/omm/omm_kvn_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "end/run_end.h"
#include "text/blank_trim.h"
#include "text/byte_order_mark.h"
#include "text/byte_scan.h"
#include "text/line_end_counter.h"
#include "text/line_marks.h"
#include "text/simd_scan.h"
#include "text/text_file.h"

namespace solvarra::readers {

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::string_view kVersionKey = "CCSDS_OMM_VERS";
// A line that begins with it is a comment, whatever follows.
constexpr std::string_view kCommentWord = "COMMENT";

// A truth as a bit, so that truths are joined with & and | without a branch
// for each, where a line's bytes are tested together.
constexpr unsigned Bit(bool truth) { return truth ? 1 : 0; }

// A blank or a tab: asked of each line's ends and of the blanks around its
// "=". Compared rather than looked up in the set's table, so that asking
// waits for no load; the two agree on every byte.
constexpr bool IsBlank(char c) { return (Bit(c == ' ') | Bit(c == '\t')) != 0; }
constexpr bool BlanksAreTheSet() {
  for (int c = 0; c < 256; ++c) {
    if (IsBlank(static_cast<char>(c)) != text::kSpacesAndTabs.Has(static_cast<char>(c))) {
      return false;
    }
  }
  return true;
}
static_assert(BlanksAreTheSet());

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

// The keys by a hash of their length and their first and last characters,
// so that a line's key is held against one key at most, whatever it is.
constexpr std::size_t kShortestKey = 4;
constexpr std::size_t kLongestKey = 19;
constexpr std::size_t kHashSlots = 64;
constexpr std::uint8_t kNoKey = 0xFF;  // a key the record does not need

constexpr std::size_t KeyHash(std::size_t length, char first, char last) {
  return (length + (std::size_t{static_cast<unsigned char>(first)} << 1) +
          (std::size_t{static_cast<unsigned char>(last)} << 3)) %
         kHashSlots;
}

constexpr std::array<std::uint8_t, kHashSlots> MakeKeysByHash() {
  std::array<std::uint8_t, kHashSlots> table{};
  for (std::uint8_t& slot : table) slot = kNoKey;
  for (std::size_t index = 0; index < kKeyCount; ++index) {
    std::string_view name = kKeyNames[index];
    // A key out of these bounds, or two keys of one hash, does not build.
    if (name.size() < kShortestKey || name.size() > kLongestKey) throw "key out of bounds";
    std::uint8_t& slot = table.at(KeyHash(name.size(), name.front(), name.back()));
    if (slot != kNoKey) throw "two keys of one hash";
    slot = static_cast<std::uint8_t>(index);
  }
  return table;
}
constexpr std::array<std::uint8_t, kHashSlots> kKeysByHash = MakeKeysByHash();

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
// exactly, kNoKey for the keys the record does not need.
std::uint8_t KeyIndex(std::string_view key) {
  if (key.size() < kShortestKey || key.size() > kLongestKey) return kNoKey;
  std::uint8_t index = kKeysByHash[KeyHash(key.size(), key.front(), key.back())];
  if (index == kNoKey || kKeyNames[index].size() != key.size() ||
      !SameKeyBytes(kKeyNames[index].data(), key.data(), key.size())) {
    return kNoKey;
  }
  return index;
}

// A key's bytes as three words and its length, enough to tell the keys of
// up to kLongestWordKey bytes apart: its first eight, the eight after those
// where it is longer than 16 (else its first again), its last eight (its
// first where it is shorter than 8). The bytes past a short key are cleared.
struct KeyWords {
  std::uint64_t first = 0;
  std::uint64_t middle = 0;
  std::uint64_t last = 0;
  std::uint64_t length = 0;

  constexpr bool operator==(const KeyWords&) const = default;
};
constexpr std::size_t kLongestWordKey = 24;  // the bytes KeyWords tells apart

// The mask that keeps the first n bytes of a word: the eight at 8 - n.
constexpr std::array<unsigned char, 16> kByteMasks{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The words of the `length` bytes at `bytes`, which must have eight bytes
// readable; a key longer than kLongestWordKey is told by its first bytes
// and its length only. Without a branch, as it is asked of every line.
inline KeyWords LoadKeyWords(const char* bytes, std::size_t length) {
  std::size_t counted = std::min(length, kLongestWordKey);
  std::size_t short_part = std::min(counted, std::size_t{8});
  auto mask =
      LoadWord<std::uint64_t>(reinterpret_cast<const char*>(kByteMasks.data()) + 8 - short_part);
  KeyWords words;
  words.first = LoadWord<std::uint64_t>(bytes) & mask;
  words.middle = LoadWord<std::uint64_t>(bytes + (counted > 16 ? 8 : 0)) & mask;
  words.last = LoadWord<std::uint64_t>(bytes + counted - short_part) & mask;
  words.length = length;
  return words;
}

// The words of any key, from a copy of its first bytes.
KeyWords KeyWordsOf(std::string_view key) {
  std::array<char, kLongestWordKey> copy{};
  std::memcpy(copy.data(), key.data(), std::min(key.size(), copy.size()));
  return LoadKeyWords(copy.data(), key.size());
}

// The key of each hash slot as words beside its index: no key, of length
// 0, where none has the slot.
struct SlotKey {
  KeyWords words;
  std::uint8_t index = kNoKey;
};

std::array<SlotKey, kHashSlots> MakeSlotKeys() {
  std::array<SlotKey, kHashSlots> slots{};
  for (std::size_t slot = 0; slot < kHashSlots; ++slot) {
    std::uint8_t index = kKeysByHash[slot];
    if (index != kNoKey) slots[slot] = SlotKey{KeyWordsOf(kKeyNames[index]), index};
  }
  return slots;
}
const std::array<SlotKey, kHashSlots> kSlotKeys = MakeSlotKeys();

// As KeyIndex, for a key whose `words` are given, decided without a branch
// on the key. KeyIndex is its plain twin: the plain reading looks every key
// up by it, and the tests hold the two readings equal.
std::uint8_t KeyIndexOfWords(std::string_view key, const KeyWords& words) {
  if (key.size() > kLongestKey || key.empty()) return kNoKey;
  const SlotKey& slot = kSlotKeys[KeyHash(key.size(), key.front(), key.back())];
  std::uint64_t differ = (words.first ^ slot.words.first) | (words.middle ^ slot.words.middle) |
                         (words.last ^ slot.words.last) | (words.length ^ slot.words.length);
  return differ == 0 ? slot.index : kNoKey;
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

// A line without its line end, and its first "=", null where it has none;
// a line of a batch has it found when it is asked for (KvnLines::Equals).
// Its number goes with it, so that taking it waits for no count kept in
// the reader.
struct KvnLine {
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* equals = nullptr;
  bool in_batch = false;
  std::size_t number = 0;  // the line's number
};

// The message being read: its fields, each given as a view of the read or
// as a copy, are marked a byte each while its lines come, so that marking
// one field waits for no other's mark; the marks go into the message's own
// bits when it is handed on.
class KvnMessage {
 public:
  bool Given(OmmField field) const { return kinds_[Index(field)] != kNotGiven; }
  // A value that stands in the read until the next read.
  void View(OmmField field, std::string_view value) {
    set_.views[Index(field)] = value;
    kinds_[Index(field)] = kViewed;
  }
  void Copy(OmmField field, std::string_view value) {
    set_.values[Index(field)].assign(value);
    kinds_[Index(field)] = kCopied;
  }
  // Before a read, which ends the views: the values viewed are copied.
  void CopyViews() {
    for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
      if (kinds_[index] == kViewed) Copy(static_cast<OmmField>(index), set_.views[index]);
    }
  }
  // The message with its fields as given, to be handed on.
  const OmmSet& Set() {
    unsigned long given = 0, viewed = 0;
    for (std::size_t first = 0; first < kOmmFieldCount; first += 8) {
      std::uint64_t marks = EightMarks(first);
      given |= GatherBytes((marks | marks >> 1) & text::kEveryByteOne) << first;
      viewed |= GatherBytes(marks & ~(marks >> 1) & text::kEveryByteOne) << first;
    }
    set_.given = std::bitset<kOmmFieldCount>(given);
    set_.viewed = std::bitset<kOmmFieldCount>(viewed);
    return set_;
  }
  // Begins the next message at `place`. The fields' bits in the message
  // are those of the last Set, or none: Set makes them anew from the marks.
  void Begin(text::TextPlace place) {
    set_.Clear();
    kinds_.fill(kNotGiven);
    set_.place = place;
  }

 private:
  static constexpr std::uint8_t kNotGiven = 0, kViewed = 1, kCopied = 2;
  static std::size_t Index(OmmField field) { return static_cast<std::size_t>(field); }
  // The eight marks from `first`, mark i in byte i: one load where the
  // processor keeps a word's low byte first.
  std::uint64_t EightMarks(std::size_t first) const {
    if constexpr (std::endian::native == std::endian::little) {
      return LoadWord<std::uint64_t>(reinterpret_cast<const char*>(kinds_.data() + first));
    }
    std::uint64_t marks = 0;
    for (std::size_t i = 0; i < 8; ++i) marks |= std::uint64_t{kinds_[first + i]} << (8 * i);
    return marks;
  }
  // The bits of the eight bytes of `bytes`, each 0 or 1, gathered into the
  // low eight bits, byte i to bit i: the product adds each byte's bit at a
  // place of its own, those of the top byte in order.
  static unsigned long GatherBytes(std::uint64_t bytes) {
    return static_cast<unsigned long>((bytes * 0x0102040810204080) >> 56);
  }

  OmmSet set_;
  // A byte for each field, and more to make whole words of eight.
  std::array<std::uint8_t, (kOmmFieldCount + 7) / 8 * 8> kinds_{};
};

// The line ends and "=" signs of up to 64 blocks of 64 bytes, found in one
// pass before their lines are taken, so that taking a line costs no search
// and no branch on where blocks end.
struct BatchMarks {
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kMostBlocks = 64;
  std::size_t blocks = 0;  // the blocks marked
  // Bit i of word w for the last byte of a line at offset 64 * w + i (its
  // LF, or a CR that no LF follows), and for those LFs that a CR comes
  // right before.
  std::array<std::uint64_t, kMostBlocks> ends;
  std::array<std::uint64_t, kMostBlocks> paired;
  // Bit i of word w for each "=" at offset 64 * w + i; the word after the
  // last block is clear.
  std::array<std::uint64_t, kMostBlocks + 1> equals;
};

// Keeps the marks of block `block` of a batch, whose last byte is followed
// by `next`; `returns_before` carries whether a block ends in a CR. A CR
// that a LF follows ends no line: the LF ends it. Whether any line ends in
// the block.
[[gnu::always_inline]] inline bool KeepBlockMarks(const text::LineMarks& block_marks, char next,
                                                  std::size_t block, std::uint64_t& returns_before,
                                                  BatchMarks& marks) {
  std::uint64_t next_is_line_feed = block_marks.line_feeds >> 1 | std::uint64_t{next == '\n'} << 63;
  std::uint64_t ends = block_marks.line_feeds | (block_marks.returns & ~next_is_line_feed);
  // A batch begins after a line end, so its first byte has no CR before it.
  marks.paired[block] = block_marks.line_feeds & (block_marks.returns << 1 | returns_before);
  returns_before = block_marks.returns >> 63;
  marks.ends[block] = ends;
  marks.equals[block] = block_marks.separators;
  return ends != 0;
}

// Marks the line ends and "=" signs of the blocks at `bytes`, at most
// `blocks`, each with a byte after it; stops before a block that holds a
// Ctrl-Z. Whether any line ends in the blocks marked.
bool MarkBatch(const char* bytes, std::size_t blocks, BatchMarks& marks) {
  std::uint64_t returns_before = 0;
  bool any = false;
  std::size_t block = 0;
  for (; block < blocks; ++block) {
    const char* at = bytes + block * BatchMarks::kBlock;
    text::LineMarks block_marks = text::LineMarks64(at, '=');
    if (block_marks.ctrl_z) break;
    any |= KeepBlockMarks(block_marks, at[BatchMarks::kBlock], block, returns_before, marks);
  }
  marks.blocks = block;
  marks.equals[block] = 0;
  return any;
}

#if SOLVARRA_WIDE_COMPARES
// The same with the processor's 64-byte compares.
SOLVARRA_WIDE_COMPARES_TARGET bool MarkBatchAvx512(const char* bytes, std::size_t blocks,
                                                   BatchMarks& marks) {
  std::uint64_t returns_before = 0;
  bool any = false;
  std::size_t block = 0;
  for (; block < blocks; ++block) {
    const char* at = bytes + block * BatchMarks::kBlock;
    text::LineMarks block_marks = text::avx512::LineMarks64(at, '=');
    if (block_marks.ctrl_z) break;
    any |= KeepBlockMarks(block_marks, at[BatchMarks::kBlock], block, returns_before, marks);
  }
  marks.blocks = block;
  marks.equals[block] = 0;
  return any;
}
#endif

// How the lines are found: one by one, from the marks of batches of blocks,
// or from those marks made with the widest compares the processor has.
enum class Reading { kLineByLine, kBlocks, kWidestBlocks };

// MarkBatch or its build for the processor's 64-byte compares, where the
// processor has them (asked once: it does not change while the program
// runs). The tests hold the two equal.
bool MarkBatchFastest(const char* bytes, std::size_t blocks, BatchMarks& marks) {
#if SOLVARRA_WIDE_COMPARES
  static const bool kAvx512 = text::avx512::Usable();
  if (kAvx512) return MarkBatchAvx512(bytes, blocks, marks);
#endif
  return MarkBatch(bytes, blocks, marks);
}

// Whole lines from the reader's bytes, ended by CR LF, LF or CR. A Ctrl-Z
// ends the input, as it ends a DOS text file: nothing after it is read. A
// line that lies within one read is viewed where it stands; one that spans
// two reads is put together.
class KvnLines {
 public:
  // Blank lines passed over before the reader began count as lines. With
  // `in_batches`, lines are found from the marks of a batch of blocks where
  // they can be; without, by a scan of each line alone.
  KvnLines(text::TextReader& input, OmmSetSink& sink, Reading reading)
      : input_(input),
        sink_(sink),
        lines_(input.LinesRead().value_or(0)),
        in_batches_(reading != Reading::kLineByLine),
        widest_(reading == Reading::kWidestBlocks) {}

  // How a batch of lines ended.
  enum class BatchEnd {
    kNone,     // no line ends in the blocks from next_, or lines are read one by one
    kTaken,    // every line of the batch was taken
    kStopped,  // `take` took no more
  };
  // Marks a batch of blocks from next_ and hands `take` each line that ends
  // in it (its first byte, its end and its number), until `take` gives
  // false. The lines' place and count are kept in
  // locals rather than in the reader, so that no line waits for the last
  // one's stores.
  template <typename Take>
  BatchEnd TakeBatch(Take take) {
    if (!in_batches_ || !MarkNextBatch()) return BatchEnd::kNone;
    const BatchMarks& marks = *marks_;
    const char* begin = next_;
    const std::size_t first_number = lines_.Line();
    std::size_t taken = 0;
    line_in_read_ = true;
    for (std::size_t block = 0; block < marks.blocks; ++block) {
      const char* first = batch_ + block * BatchMarks::kBlock;
      const std::uint64_t paired = marks.paired[block];
      for (std::uint64_t ends = marks.ends[block]; ends != 0; ends &= ends - 1) {
        auto at = static_cast<unsigned>(std::countr_zero(ends));
        const char* stop = first + at;
        taken_in_batch_ = ++taken;
        const char* line = begin;
        begin = stop + 1;
        if (!take(line, stop - (paired >> at & 1), first_number + taken - 1)) {
          next_ = begin;
          EndBatch();
          return BatchEnd::kStopped;
        }
      }
    }
    next_ = begin;
    EndBatch();
    return BatchEnd::kTaken;
  }
  // The next line one by one, false at the end of the input.
  bool Next(KvnLine& line) {
    std::string_view text;
    if (!NextAcrossReads(text)) return false;
    const char* begin = text.data();
    line = KvnLine{begin, begin + text.size(),
                   static_cast<const char*>(std::memchr(begin, '=', text.size())), false, number()};
    return true;
  }
  // The first "=" of `line`, the line given last.
  const char* Equals(const KvnLine& line) const {
    return line.in_batch ? FirstEquals(line.begin, line.end) : line.equals;
  }
  // The number of the line given last.
  std::size_t number() const { return lines_.Line() - 1 + taken_in_batch_; }
  // Whether the line given last stands in the last read, where a view of it
  // holds until the next read, rather than put together.
  bool LineInRead() const { return line_in_read_; }
  // Has the values that `message` views copied into it before each read,
  // which ends the views.
  void KeepViewsOf(KvnMessage& message) { viewing_ = &message; }

 private:
  // Counts the lines of the batch taken.
  void EndBatch() {
    for (; taken_in_batch_ != 0; --taken_in_batch_) lines_.CountEnd();
  }
  // Marks the blocks from next_ that have a byte after them in the read;
  // false where no line ends in them.
  bool MarkNextBatch() {
    batch_ = next_;
    auto left = static_cast<std::size_t>(end_ - next_);
    std::size_t blocks = left == 0 ? 0 : (left - 1) / BatchMarks::kBlock;
    blocks = std::min(blocks, BatchMarks::kMostBlocks);
    return widest_ ? MarkBatchFastest(batch_, blocks, *marks_) : MarkBatch(batch_, blocks, *marks_);
  }
  // The first "=" of the line [begin, end) of the batch, null where it has
  // none: the 64 marks from `begin` are taken from the two words they lie
  // in at once.
  const char* FirstEquals(const char* begin, const char* end) const {
    auto offset = static_cast<std::size_t>(begin - batch_);
    std::size_t word = offset / 64, bit = offset % 64;
    std::uint64_t marks = marks_->equals[word] >> bit | (marks_->equals[word + 1] << 1)
                                                            << (63 - bit);
    auto length = static_cast<std::size_t>(end - begin);
    // No mark among the 64 leaves the rest of a longer line to search.
    if (marks != 0) {
      auto at = static_cast<std::size_t>(std::countr_zero(marks));
      return at < length ? begin + at : nullptr;
    }
    if (length <= 64) return nullptr;
    return static_cast<const char*>(std::memchr(begin + 64, '=', length - 64));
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
  KvnMessage* viewing_ = nullptr;
  const bool in_batches_;
  const bool widest_;  // batches are marked by MarkBatchFastest
  // The batch marked last from batch_, and the lines of it taken so far,
  // counted in lines_ when it ends.
  std::unique_ptr<BatchMarks> marks_ = std::make_unique<BatchMarks>();
  const char* batch_ = nullptr;
  std::size_t taken_in_batch_ = 0;
};

bool KvnLines::Refill() {
  if (at_end_) return false;
  if (viewing_ != nullptr) viewing_->CopyViews();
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

// A key line's start as a message before had it at the same place: its key
// and " = ", kept as words. Documents mostly give every message the same
// keys in the same order, so a line that begins so is taken without a
// search for its "=" or a look-up of its key. A line finds its place's
// start by a shift of its place, not a product: a power of two in size.
class alignas(128) LayoutKey {
 public:
  // Keeps the key of a usual line (SplitUsualLine), where its start is 8 to
  // 24 bytes long.
  void Keep(std::string_view key, const KeyWords& words, std::uint8_t index) {
    std::size_t length = key.size() + 3;
    if (length < 8 || length > kLongestWordKey) {
      start_length_ = kNoStart;
      return;
    }
    start_length_ = length;
    middle_at_ = length > 16 ? 8 : 0;
    last_at_ = length - 8;
    start_ = LoadKeyWords(key.data(), length);
    key_length_ = key.size();
    this->words = words;
    this->index = index;
  }
  // Whether `line` begins with the kept start and then a value that has no
  // blank at either end, which it gives; as SplitUsualLine would split it.
  // The start's words are compared where Keep found them, all at once; the
  // value's ends are asked first, each by a branch of its own, which the
  // processor passes sooner than a truth joined with the words'.
  bool Begins(const char* begin, const char* end, std::string_view& value) const {
    auto length = static_cast<std::size_t>(end - begin);
    std::size_t start = start_length_;
    if (length <= start || IsBlank(begin[start]) || IsBlank(end[-1])) return false;
    std::uint64_t differ = (LoadWord<std::uint64_t>(begin) ^ start_.first) |
                           (LoadWord<std::uint64_t>(begin + middle_at_) ^ start_.middle) |
                           (LoadWord<std::uint64_t>(begin + last_at_) ^ start_.last);
    value = std::string_view(begin + start, length - start);
    return differ == 0;
  }
  std::string_view Key(const char* begin) const { return {begin, key_length_}; }

  KeyWords words;               // of the key alone
  std::uint8_t index = kNoKey;  // the key's index

 private:
  KeyWords start_;                                   // of the key and " = "
  static constexpr std::size_t kNoStart = SIZE_MAX;  // longer than any line
  std::size_t start_length_ = kNoStart;
  std::size_t middle_at_ = 0;
  std::size_t last_at_ = 0;
  std::size_t key_length_ = 0;
};
static_assert(sizeof(LayoutKey) == 128);

// The messages of the lines: each line trimmed once, its key looked up, its
// value set in the message that the last version line opened.
class KvnMessages {
 public:
  // With `usual_lines`, the lines of the usual form are split and their
  // keys told by their words; without, every line is trimmed and searched.
  KvnMessages(KvnLines& lines, OmmSetSink& sink, bool usual_lines)
      : lines_(lines), sink_(sink), usual_lines_(usual_lines) {
    lines_.KeepViewsOf(message_);
  }
  KvnMessages(const KvnMessages&) = delete;
  KvnMessages& operator=(const KvnMessages&) = delete;

  // Takes one line; false once the sink takes no more.
  bool TakeLine(const KvnLine& line);
  // The same for the line [begin, end) of a batch, numbered `number`.
  bool TakeBatchLine(const char* begin, const char* end, std::size_t number);
  // The same, every case looked at.
  [[gnu::noinline]] bool TakeLineSlowly(const KvnLine& line);
  // The same for a line of any form, whose first "=" is `equals`.
  bool TakeAnyLine(const KvnLine& line, const char* equals);
  // The input has ended: the last message is handed on.
  void Finish() {
    if (in_message_) sink_.TakeSet(message_.Set());
  }

 private:
  // Takes the line [begin, end), numbered `number`, where it is of the
  // usual form and begins as the line at its place in the message before
  // did; false, nothing taken, for any other line, which TakeLineSlowly
  // takes. With `in_read`, the line stands in the read; `more` is made
  // false once the sink takes no more.
  bool TakeKeptLine(const char* begin, const char* end, std::size_t number, bool in_read,
                    bool& more);
  // TakeKeyLine for a line that begins with the start `kept`, out of line.
  [[gnu::noinline]] bool TakeKeptKeyLine(const LayoutKey& kept, const char* begin,
                                         std::string_view value) {
    return TakeKeyLine(kept.Key(begin), kept.words, kept.index, value);
  }
  // A line that holds no "=": a block marker, or bad data.
  void TakeLineWithoutKey(std::string_view line);
  // A line's key and value, each without the blanks around it, and the
  // index of the key (kNoKey for one the record does not need).
  bool TakeKeyLine(std::string_view key, const KeyWords& words, std::uint8_t index,
                   std::string_view value);
  // A version line: the message before it is handed on, a new one begins.
  bool StartMessage();
  // A key other than the version key, in a message.
  void TakeKey(std::string_view key, const KeyWords& words, std::uint8_t index,
               std::string_view value);
  [[noreturn]] void Fail(std::string_view what) {
    sink_.FailBadData("line " + std::to_string(lines_.number()) + ": " + std::string(what));
    throw end::RunEnd::DataFailure();  // the sink ends the run; a call of it is not seen so
  }

  KvnLines& lines_;
  OmmSetSink& sink_;
  KvnMessage message_;
  bool in_message_ = false;
  // The message's first key after its version line: given again, it shows
  // that a new message began without one.
  std::string first_key_;
  KeyWords first_key_words_;  // its words, which most keys differ from
  bool have_first_key_ = false;
  // Whether the lines of the usual form are split by SplitUsualLine.
  const bool usual_lines_;
  // The key lines of the messages before, by their place after the version
  // line; the place after the last is never kept, so that it matches no
  // line.
  static constexpr std::size_t kLayoutPlaces = 64;
  std::array<LayoutKey, kLayoutPlaces + 1> layout_{};
  std::size_t version_line_ = 0;  // the number of the last version line
};

// The key and value of a line of the usual form: "KEY = value", no blank at
// either end, one blank on each side of its "=", no comment, eight bytes at
// least. False for any other, which TakeAnyLine takes; where both take a
// line, they split it alike.
// The bytes are looked at together, with one branch, as most lines are so.
bool SplitUsualLine(const KvnLine& line, const char* equals, std::string_view& key,
                    std::string_view& value) {
  const char* begin = line.begin;
  const char* end = line.end;
  if (equals == nullptr || equals - begin < 2 || end - equals < 3 || end - begin < 8) return false;
  int unusual = IsBlank(begin[0]) + (equals[-1] != ' ') + IsBlank(equals[-2]) + (equals[1] != ' ') +
                IsBlank(equals[2]) + IsBlank(end[-1]);
  if (unusual != 0 ||
      (begin[0] == 'C' &&
       std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kCommentWord))) {
    return false;
  }
  key = std::string_view(begin, static_cast<std::size_t>(equals - 1 - begin));
  value = std::string_view(equals + 2, static_cast<std::size_t>(end - equals - 2));
  return true;
}

[[gnu::always_inline]] inline bool KvnMessages::TakeKeptLine(const char* begin, const char* end,
                                                             std::size_t number, bool in_read,
                                                             bool& more) {
  const LayoutKey& kept = layout_[std::min(number - version_line_ - 1, kLayoutPlaces)];
  std::string_view value;
  if (!kept.Begins(begin, end, value)) return false;
  // The version key, the message's first key, a key given twice: the key
  // is known, only what it does is not the usual.
  if (kept.index == kVersionIndex || !have_first_key_ || kept.words == first_key_words_) {
    more = TakeKeptKeyLine(kept, begin, value);
    return true;
  }
  if (kept.index == kNoKey) return true;
  auto field = static_cast<OmmField>(kept.index);
  if (message_.Given(field)) {
    more = TakeKeptKeyLine(kept, begin, value);
    return true;
  }
  if (field != OmmField::kObjectName && value.back() == ']') value = WithoutUnit(value);
  if (in_read) {
    message_.View(field, value);
  } else {
    message_.Copy(field, value);
  }
  return true;
}

// Most lines are a field or a key of another name that the message before
// had at the same place, given once, and not the first key again; those are
// taken by TakeKeptLine, every other by TakeLineSlowly.
[[gnu::always_inline]] inline bool KvnMessages::TakeLine(const KvnLine& line) {
  bool more = true;
  if (usual_lines_ && line.begin != line.end &&
      TakeKeptLine(line.begin, line.end, line.number, lines_.LineInRead(), more)) {
    return more;
  }
  return TakeLineSlowly(line);
}

// Lines of a batch are read only with usual_lines_; they stand in the read.
[[gnu::always_inline]] inline bool KvnMessages::TakeBatchLine(const char* begin, const char* end,
                                                              std::size_t number) {
  if (begin == end) return true;  // a blank line carries no value
  bool more = true;
  if (TakeKeptLine(begin, end, number, true, more)) return more;
  return TakeLineSlowly(KvnLine{begin, end, nullptr, true, number});
}

bool KvnMessages::TakeLineSlowly(const KvnLine& line) {
  if (!usual_lines_) return TakeAnyLine(line, lines_.Equals(line));
  // The line's place after the version line, from its number rather than
  // a count kept from line to line.
  std::size_t place = line.number - version_line_ - 1;
  if (line.begin == line.end) return true;  // a blank line carries no value
  const LayoutKey& kept = layout_[std::min(place, kLayoutPlaces)];
  std::string_view value;
  if (kept.Begins(line.begin, line.end, value))
    return TakeKeyLine(kept.Key(line.begin), kept.words, kept.index, value);
  const char* equals = lines_.Equals(line);
  std::string_view key;
  if (!SplitUsualLine(line, equals, key, value)) return TakeAnyLine(line, equals);
  // The line holds eight bytes from its key on.
  KeyWords words = LoadKeyWords(key.data(), key.size());
  std::uint8_t index = KeyIndexOfWords(key, words);
  if (place < kLayoutPlaces) layout_[place].Keep(key, words, index);
  return TakeKeyLine(key, words, index, value);
}

bool KvnMessages::TakeAnyLine(const KvnLine& line, const char* equals) {
  const char* begin = line.begin;
  const char* end = line.end;
  while (begin != end && IsBlank(*begin)) ++begin;
  while (end != begin && IsBlank(end[-1])) --end;
  std::string_view text(begin, static_cast<std::size_t>(end - begin));
  // A comment or a blank line carries no value.
  if (text.empty() || text.starts_with(kCommentWord)) return true;
  if (equals == nullptr) {
    TakeLineWithoutKey(text);
    return true;
  }
  // The "=" is no blank, so it lies within the trimmed line.
  const char* key_end = equals;
  while (key_end != begin && IsBlank(key_end[-1])) --key_end;
  const char* value = equals + 1;
  while (value != end && IsBlank(*value)) ++value;
  std::string_view key(begin, static_cast<std::size_t>(key_end - begin));
  return TakeKeyLine(key, KeyWordsOf(key), KeyIndex(key),
                     std::string_view(value, static_cast<std::size_t>(end - value)));
}

void KvnMessages::TakeLineWithoutKey(std::string_view line) {
  // The block markers of later versions: META_START, DATA_STOP ...
  if (!line.ends_with("_START") && !line.ends_with("_STOP")) Fail("no KEY = value");
}

[[gnu::always_inline]] inline bool KvnMessages::TakeKeyLine(std::string_view key,
                                                            const KeyWords& words,
                                                            std::uint8_t index,
                                                            std::string_view value) {
  if (index == kVersionIndex) return StartMessage();
  if (!in_message_) Fail("no " + std::string(kVersionKey) + " yet");
  TakeKey(key, words, index, value);
  return true;
}

bool KvnMessages::StartMessage() {
  if (in_message_ && !sink_.TakeSet(message_.Set())) return false;
  version_line_ = lines_.number();
  message_.Begin(text::TextPlace::OfLine(version_line_));
  in_message_ = true;
  have_first_key_ = false;
  return true;
}

[[gnu::always_inline]] inline void KvnMessages::TakeKey(std::string_view key, const KeyWords& words,
                                                        std::uint8_t index,
                                                        std::string_view value) {
  if (!have_first_key_) {
    first_key_.assign(key);
    first_key_words_ = words;
    have_first_key_ = true;
  } else if (words == first_key_words_ && key == first_key_) {
    Fail("no " + std::string(kVersionKey));
  }
  if (index == kNoKey) return;  // a key the record does not need
  auto field = static_cast<OmmField>(index);
  if (message_.Given(field)) Fail(std::string(key) + " twice");
  // A name may end in brackets of its own ("COSMOS 2425 [GLONASS-M]"):
  // only a number carries a unit.
  if (field != OmmField::kObjectName) value = WithoutUnit(value);
  // A value in the read is viewed where it stands, not copied; the lines
  // copy it before the next read.
  if (lines_.LineInRead()) {
    message_.View(field, value);
  } else {
    message_.Copy(field, value);
  }
}

// Reads the messages, `fast` or the plain way: lines one by one, each
// trimmed and searched.
void ReadKvn(text::TextReader& input, OmmSetSink& sink, Reading reading) {
  KvnLines lines(input, sink, reading);
  KvnMessages messages(lines, sink, reading != Reading::kLineByLine);
  KvnLine line;
  if (!lines.Next(line)) return;
  // A UTF-8 byte-order mark may open the text, as editors on Windows write it.
  std::string_view first(line.begin, static_cast<std::size_t>(line.end - line.begin));
  if (text::SkipByteOrderMark(first)) line.begin = first.data();
  if (!messages.TakeLine(line)) return;
  auto take = [&messages](const char* begin, const char* end, std::size_t number) {
    return messages.TakeBatchLine(begin, end, number);
  };
  for (;;) {
    auto batch = lines.TakeBatch(take);
    if (batch == KvnLines::BatchEnd::kStopped) return;
    if (batch == KvnLines::BatchEnd::kTaken) continue;
    if (!lines.Next(line)) break;
    if (!messages.TakeLine(line)) return;
  }
  messages.Finish();
}

}  // namespace

void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink) {
  ReadKvn(input, sink, Reading::kWidestBlocks);
}

namespace plain {

void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink) {
  ReadKvn(input, sink, Reading::kLineByLine);
}

}  // namespace plain

namespace sse2 {

void ReadOmmKvn(text::TextReader& input, OmmSetSink& sink) {
  ReadKvn(input, sink, Reading::kBlocks);
}

}  // namespace sse2
}  // namespace solvarra::readers
