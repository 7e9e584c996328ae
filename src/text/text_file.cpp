#include "text/text_file.h"

#include <algorithm>
#include <cstring>

#include "end/run_end.h"
#include "text/simd_scan.h"

namespace solvarra::text {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// The scans of simd_scan.h stop where a line read must.
static_assert(IsLineStop(kCarriageReturn) && IsLineStop(kLineFeed) && IsLineStop(kCtrlZ));
static_assert(kWindowCharacters == kShortStringCapacity);

// The last carriage return or line feed of `text` before index `before`, or
// npos. The line a text is found in mostly starts a few bytes back.
std::size_t LastLineEnd(std::string_view text, std::size_t before) {
  while (before > 0) {
    char c = text[--before];
    if (c == kCarriageReturn || c == kLineFeed) return before;
  }
  return std::string_view::npos;
}

}  // namespace

// ---- TextReader ------------------------------------------------------------

TextReader::TextReader(std::unique_ptr<ByteSource> source, std::string name, WaitObserver* observer)
    : source_(std::move(source)), name_(std::move(name)), observer_(observer) {
  may_wait_ = source_ && source_->MayWait();
}

TextReader::~TextReader() = default;

std::unique_ptr<TextReader> TextReader::FromBytes(std::string bytes) {
  auto reader = std::make_unique<TextReader>(nullptr, "memory");
  reader->buffer_ = std::make_unique_for_overwrite<char[]>(bytes.size());
  bytes.copy(reader->buffer_.get(), bytes.size());
  reader->capacity_ = reader->end_ = bytes.size();
  reader->at_end_of_bytes_ = true;
  return reader;
}

void TextReader::KeepWritersOut() {
  if (source_) source_->KeepWritersOut(observer_, name_);
}

void TextReader::Close() {
  if (source_) source_->Close();
  source_.reset();
  buffer_.reset();
  capacity_ = position_ = end_ = 0;
  at_end_of_bytes_ = true;
  ctrl_z_known_ = false;
}

bool TextReader::Refill() {
  if (at_end_of_bytes_ || !source_) {
    at_end_of_bytes_ = true;
    return false;
  }
  if (looking_ahead_ && end_ - look_ahead_start_ >= look_ahead_limit_) return false;
  std::size_t kept = KeepBytesReadAhead();
  ReadResult got;
  if (observer_ && may_wait_ && !source_->BytesWaiting()) observer_->BeforeWait();
  for (;;) {
    got = source_->Read(buffer_.get() + kept, capacity_ - kept);
    // Also after a read that returned bytes: a file that never runs dry
    // (/dev/zero) must not keep a signal from being seen.
    if (observer_) observer_->AfterWait();
    if (!got.error && !got.interrupted) break;
    if (!got.interrupted) throw end::RunEnd::IoError(*got.error, "read " + name_);
  }
  position_ = kept;
  end_ = kept + got.count;
  ctrl_z_known_ = false;
  if (got.count == 0) at_end_of_bytes_ = true;
  return got.count > 0;
}

std::size_t TextReader::KeepBytesReadAhead() {
  std::size_t kept = looking_ahead_ ? end_ - look_ahead_start_ : 0;
  if (!buffer_ || kept + kReadChunk > capacity_) {
    std::size_t capacity = std::max(kReadChunk, 2 * capacity_);
    while (kept + kReadChunk > capacity) capacity *= 2;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (kept > 0) std::memcpy(grown.get(), buffer_.get() + look_ahead_start_, kept);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  } else if (kept > 0) {
    std::memmove(buffer_.get(), buffer_.get() + look_ahead_start_, kept);
  }
  look_ahead_start_ = 0;
  return kept;
}

void TextReader::BeginLookAhead(std::size_t limit) {
  looking_ahead_ = true;
  look_ahead_start_ = position_;
  look_ahead_lines_read_ = lines_read_;
  look_ahead_lines_counted_ = lines_counted_;
  look_ahead_limit_ = limit;
}

void TextReader::EndLookAhead() {
  if (!looking_ahead_) return;
  looking_ahead_ = false;
  position_ = look_ahead_start_;
  lines_read_ = look_ahead_lines_read_;
  lines_counted_ = look_ahead_lines_counted_;
  ctrl_z_known_ = false;
}

// A blank line that runs on past the bytes read is kept while more are read,
// as a look-ahead keeps them; a line longer than this is let be, wherever the
// reads end.
constexpr std::size_t kLongestSkippedLine = 64 * 1024;

bool TextReader::PassBlankLines(std::size_t& index) {
  if (carriage_return_at_end_ && index < end_ && buffer_[index] == kLineFeed) {
    position_ = ++index;
  }
  carriage_return_at_end_ = false;
  while (index < end_) {
    char c = buffer_[index];
    if (c == ' ' || c == '\t') {
      if (++index - position_ > kLongestSkippedLine) return false;
    } else if (c == kCarriageReturn || c == kLineFeed) {
      ++index;
      if (c == kCarriageReturn && index < end_ && buffer_[index] == kLineFeed) ++index;
      carriage_return_at_end_ = c == kCarriageReturn && index == end_;
      position_ = index;
      ++lines_read_;
    } else {
      return false;
    }
  }
  return true;
}

void TextReader::SkipBlankLines() {
  if (looking_ahead_) return;
  std::size_t index = position_;
  for (;;) {
    if (index == end_) {
      if (position_ == end_) {
        if (!Refill()) return;
        index = position_;
      } else {
        std::size_t line = end_ - position_;
        BeginLookAhead();
        bool more = Refill();
        looking_ahead_ = false;
        position_ = look_ahead_start_;
        index = position_ + line;
        if (!more) {
          position_ = end_;  // the last line, blank and without a line end
          return;
        }
      }
    }
    if (!PassBlankLines(index)) return;
  }
}

int TextReader::PeekAfterRefill() {
  if (!Refill()) return -1;
  return static_cast<unsigned char>(buffer_[position_]);
}

std::size_t TextReader::SkipLinesWithout(std::string_view text) {
  if (text.empty()) return 0;
  lines_counted_ = false;
  for (;;) {
    std::string_view rest = BufferedText();
    std::size_t hit = rest.find(text);
    // Mostly the text begins a line: then every line before it goes.
    bool begins_line = hit != std::string_view::npos && (hit == 0 || rest[hit - 1] == kLineFeed);
    if (begins_line && text.size() <= kShortStringCapacity) {
      position_ += hit;
      return 1;
    }
    std::size_t line_start = hit == std::string_view::npos ? rest.size() : hit;
    // The whole lines before the one that holds the text (or before the
    // last, unfinished one) go.
    std::size_t stop = LastLineEnd(rest, line_start);
    if (line_start == 0 || stop == std::string_view::npos) {
      line_start = 0;
    } else {
      std::size_t after = AfterLineStop(rest, stop);
      line_start = after == std::string_view::npos ? LineStartBefore(rest, stop) : after;
    }
    position_ += line_start;
    if (hit == std::string_view::npos || hit < line_start) return 0;
    // That line stays when the text lies within its first 80 characters.
    if (hit - line_start + text.size() <= kShortStringCapacity) return hit - line_start + 1;
    // Further on than ReadLine takes: the line goes too, unless it runs on.
    std::size_t line_end = rest.find_first_of("\r\n", hit);
    std::size_t after =
        line_end == std::string_view::npos ? line_end : AfterLineStop(rest, line_end);
    if (after == std::string_view::npos) return 0;
    position_ += after - line_start;
  }
}

void TextReader::FindCtrlZ() {
  const char* start = buffer_.get() + position_;
  const void* found = position_ == end_ ? nullptr : std::memchr(start, kCtrlZ, end_ - position_);
  ctrl_z_ =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get()) : end_;
  ctrl_z_known_ = true;
}

std::size_t TextReader::AfterLineStop(std::string_view rest, std::size_t stop) const {
  if (rest[stop] == kLineFeed) return stop + 1;
  if (stop + 1 < rest.size()) return rest[stop + 1] == kLineFeed ? stop + 2 : stop + 1;
  // A carriage return at the end of the bytes read so far: its line feed
  // may follow unread, so the line it ends is left to ReadLine.
  bool more_may_follow = buffer_.get() + position_ + rest.size() == buffer_.get() + end_;
  return more_may_follow ? std::string_view::npos : stop + 1;
}

std::size_t TextReader::LineStartBefore(std::string_view rest, std::size_t stop) const {
  if (stop == 0) return 0;
  std::size_t earlier = LastLineEnd(rest, stop);
  return earlier == std::string_view::npos ? 0 : AfterLineStop(rest, earlier);
}

std::string_view TextReader::TakeBytes() {
  lines_counted_ = false;
  if (position_ == end_ && !Refill()) return {};
  std::string_view bytes(buffer_.get() + position_, end_ - position_);
  position_ = end_;
  return bytes;
}

ShortString TextReader::ReadLine() {
  ShortString line;
  ReadLine(line);
  return line;
}

void TextReader::ReadLineAfter(std::size_t count, ShortString& line) {
  // As ReadLine's own fast case, with the window moved on by `count`.
  if (count <= kShortStringCapacity && end_ - position_ > kShortStringCapacity + count) {
    const char* start = buffer_.get() + position_;
    std::size_t length = LineLengthInWindow(start);
    if (length <= kShortStringCapacity) {
      ++lines_read_;
      char stop = start[length];
      line.AssignFromWindow(start + count, length > count ? length - count : 0);
      TakeLineEnd(length, stop);
      return;
    }
  }
  ReadLine(line);
  line.Erase(0, count);
}

void TextReader::ReadLine(ShortString& line) {
  ++lines_read_;
  carriage_return_at_end_ = false;
  // Nearly every line lies whole in the buffer with its line end: it is then
  // found with one scan and copied with one fixed-size move.
  if (end_ - position_ > kShortStringCapacity) {
    const char* start = buffer_.get() + position_;
    std::size_t length = LineLengthInWindow(start);
    if (length <= kShortStringCapacity) {
      char stop = start[length];
      line.AssignFromWindow(start, length);
      TakeLineEnd(length, stop);
      return;
    }
  }
  line.Clear();
  TakeLineText(line);
  SkipRestOfLine();
}

void TextReader::TakeLineText(ShortString& line) {
  while (line.size() < kShortStringCapacity) {
    if (position_ == end_ && !Refill()) return;
    const char* start = buffer_.get() + position_;
    std::size_t count = std::min(end_ - position_, kShortStringCapacity - line.size());
    std::size_t taken = FindLineStop(start, count);
    line.Append(std::string_view(start, taken));
    position_ += taken;
    if (taken < count) return;  // stopped at a line end or a Ctrl-Z
  }
}

void TextReader::SkipRestOfLine() {
  for (;;) {
    if (position_ == end_ && !Refill()) return;
    char stop = buffer_[position_];
    if (!IsLineStop(stop)) {  // the rest of a line longer than 80 characters
      position_ += FindLineStop(buffer_.get() + position_, end_ - position_);
      continue;
    }
    if (stop == kCtrlZ) return;
    ++position_;
    if (stop == kCarriageReturn && Peek() == kLineFeed) ++position_;
    return;
  }
}

}  // namespace solvarra::text
