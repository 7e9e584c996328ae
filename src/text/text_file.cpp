#include "text/text_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "end/run_end.h"
#include "text/byte_scan.h"

namespace solvarra::text {

namespace {

// Small enough to stay in the processor's cache while its lines are cut out;
// larger chunks save only a few system calls per megabyte.
constexpr std::size_t kReadChunk = 16 * 1024;
// Room for a whole Keplerian file, 255 lines of at most 80 characters.
constexpr std::size_t kWriteReserve = 255 * 82;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

bool IsLineStop(char c) { return c == kCarriageReturn || c == kLineFeed || c == kCtrlZ; }

// The last carriage return or line feed of `text` before index `before`, or
// npos. The line a text is found in mostly starts a few bytes back.
std::size_t LastLineEnd(std::string_view text, std::size_t before) {
  while (before > 0) {
    char c = text[--before];
    if (c == kCarriageReturn || c == kLineFeed) return before;
  }
  return std::string_view::npos;
}

#if defined(__SSE2__)
// One bit for each of the 16 bytes at `bytes` from 32 up: a saturating
// addition of 96 sets the top bit of exactly those. The bytes below 32 are
// marked by the bits left clear; the few of them that are no line stop are
// passed over by the callers.
std::uint64_t PrintableMarks(const char* bytes) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(block, _mm_set1_epi8(96))));
}
#endif

// The index of the first carriage return, line feed or Ctrl-Z among the
// `count` bytes, or `count` when there is none. Sixteen bytes are compared
// at a time where the processor can; elsewhere only words holding a control
// character are looked at byte by byte.
std::size_t FindLineStop(const char* bytes, std::size_t count) {
  std::size_t index = 0;
#if defined(__SSE2__)
  for (; index + 16 <= count; index += 16) {
    std::uint64_t marks = ~PrintableMarks(bytes + index) & 0xFFFF;
    for (; marks != 0; marks &= marks - 1) {
      std::size_t at = index + static_cast<std::size_t>(std::countr_zero(marks));
      if (IsLineStop(bytes[at])) return at;
    }
  }
#endif
  return index + ScanBytes(
                     bytes + index, count - index,
                     [](std::uint64_t word) { return BytesBelow(word, 32); }, IsLineStop);
}

// The length of the line that begins `window`, which must have 81 readable
// bytes: the index of its first line stop when that lies within the first 81
// bytes, else more than 80 (the line runs on past what ReadLine takes). The
// 80 bytes that a line can hold are looked at without a loop over them, as
// that is where a large run spends most of its reading.
std::size_t LineLengthInWindow(const char* window) {
#if defined(__SSE2__)
  std::uint64_t marks = ~(PrintableMarks(window) | PrintableMarks(window + 16) << 16 |
                          PrintableMarks(window + 32) << 32 | PrintableMarks(window + 48) << 48);
  for (; marks != 0; marks &= marks - 1) {
    auto at = static_cast<std::size_t>(std::countr_zero(marks));
    if (IsLineStop(window[at])) return at;
  }
  for (marks = ~PrintableMarks(window + 64) & 0xFFFF; marks != 0; marks &= marks - 1) {
    std::size_t at = 64 + static_cast<std::size_t>(std::countr_zero(marks));
    if (IsLineStop(window[at])) return at;
  }
  return IsLineStop(window[kShortStringCapacity]) ? kShortStringCapacity
                                                  : kShortStringCapacity + 1;
#else
  return FindLineStop(window, kShortStringCapacity + 1);
#endif
}

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Whether the open of `name` can wait: a FIFO's waits for its writer. A
// name that changes meanwhile only costs the early frame.
bool OpenMayWait(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

// ---- TextReader ------------------------------------------------------------

TextReader::TextReader(int fd, bool owns_fd, std::string name, WaitObserver* observer,
                       const struct stat* info)
    : fd_(fd), owns_fd_(owns_fd), name_(std::move(name)), observer_(observer) {
  struct stat own_info;
  if (info == nullptr && fd_ >= 0 && ::fstat(fd_, &own_info) == 0) info = &own_info;
  may_wait_ = info != nullptr && !S_ISREG(info->st_mode);
  if (info != nullptr) identity_ = IdentityOf(*info);
}

TextReader::~TextReader() { ReleaseDescriptor(); }

void TextReader::ReleaseDescriptor() {
  if (fd_ < 0) return;
  // The lock goes first, on its own: a close that fails may leave the
  // descriptor open, and the lock must not outlive the reading, as this
  // run's own writer may lock the same file next.
  if (locked_) ::flock(fd_, LOCK_UN);
  locked_ = false;
  if (owns_fd_) ::close(fd_);
  fd_ = -1;
}

std::unique_ptr<TextReader> TextReader::Open(const std::string& name, int& error_number,
                                             WaitObserver* observer) {
  // The screen must show where the run stands before the open waits.
  if (observer && OpenMayWait(name)) observer->BeforeWait();
  int fd;
  // O_NOCTTY: a terminal named here must not become the controlling one.
  while ((fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    if (observer) observer->AfterWait();
  }
  if (fd < 0) {
    error_number = errno;
    return nullptr;
  }
  struct stat info;
  bool known = ::fstat(fd, &info) == 0;
  int refused = 0;
  if (known && S_ISDIR(info.st_mode)) refused = EISDIR;
  if (known && S_ISCHR(info.st_mode) && ::isatty(fd) == 1) refused = ENOTSUP;
  if (refused != 0) {
    ::close(fd);
    error_number = refused;
    return nullptr;
  }
  return std::unique_ptr<TextReader>(
      new TextReader(fd, true, name, observer, known ? &info : nullptr));
}

std::unique_ptr<TextReader> TextReader::StandardInput(WaitObserver* observer) {
  return std::unique_ptr<TextReader>(
      new TextReader(STDIN_FILENO, false, "standard input", observer));
}

std::unique_ptr<TextReader> TextReader::FromBytes(std::string bytes) {
  auto reader = std::unique_ptr<TextReader>(new TextReader(-1, false, "memory", {}));
  reader->buffer_ = std::make_unique_for_overwrite<char[]>(bytes.size());
  bytes.copy(reader->buffer_.get(), bytes.size());
  reader->capacity_ = reader->end_ = bytes.size();
  reader->at_end_of_bytes_ = true;
  return reader;
}

void TextReader::LockForReading() {
  if (fd_ < 0 || locked_) return;
  locked_ = ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
  if (locked_) return;
  if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: read unlocked
  if (observer_) observer_->BeforeWait();
  while (::flock(fd_, LOCK_SH) != 0) {
    if (errno != EINTR) return;
    if (observer_) observer_->AfterWait();
  }
  locked_ = true;
}

void TextReader::Close() {
  ReleaseDescriptor();
  buffer_.reset();
  capacity_ = position_ = end_ = 0;
  at_end_of_bytes_ = true;
  ctrl_z_known_ = false;
}

bool TextReader::Refill() {
  if (at_end_of_bytes_ || fd_ < 0) {
    at_end_of_bytes_ = true;
    return false;
  }
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
    capacity_ = kReadChunk;
  }
  ssize_t got;
  if (observer_ && may_wait_ && !BytesWaiting()) observer_->BeforeWait();
  for (;;) {
    got = ::read(fd_, buffer_.get(), capacity_);
    int error = got < 0 ? errno : 0;
    // Also after a read that returned bytes: a file that never runs dry
    // (/dev/zero) must not keep a signal from being seen.
    if (observer_) observer_->AfterWait();
    if (got >= 0) break;
    if (error != EINTR) throw end::RunEnd::IoError(error, "read " + name_);
  }
  position_ = 0;
  end_ = static_cast<std::size_t>(got);
  ctrl_z_known_ = false;
  if (got == 0) at_end_of_bytes_ = true;
  return got > 0;
}

bool TextReader::BytesWaiting() const {
  pollfd input{fd_, POLLIN, 0};
  return ::poll(&input, 1, 0) != 0;  // an error is seen by the read itself
}

int TextReader::PeekAfterRefill() {
  if (!Refill()) return -1;
  return static_cast<unsigned char>(buffer_[position_]);
}

std::size_t TextReader::SkipLinesWithout(std::string_view text) {
  if (text.empty()) return 0;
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
  ctrl_z_ = found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get())
                  : end_;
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

// ---- TextWriter ------------------------------------------------------------

TextWriter::TextWriter(int fd, std::string name, WriteCall write_call, WaitObserver* observer)
    : fd_(fd), name_(std::move(name)), write_call_(std::move(write_call)), observer_(observer) {
  if (!write_call_)
    write_call_ = [](int f, const void* b, std::size_t n) { return ::write(f, b, n); };
  buffer_.reserve(kWriteReserve);
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TextWriter::WriteLine(std::string_view text) {
  if (fd_ < 0) throw end::RunEnd::IoError(end::kFileNotOpenForOutputError, "write " + name_);
  buffer_.append(text);
  buffer_.push_back(kCarriageReturn);
  buffer_.push_back(kLineFeed);
  ++lines_;
}

void TextWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t stored = write_call_(fd_, buffer_.data() + done, buffer_.size() - done);
    if (stored < 0 && errno == EINTR) {
      if (observer_) observer_->AfterWait();
      continue;
    }
    if (stored < 0) {
      int error = errno == ENOSPC ? end::kDiskFullError : errno;
      throw end::RunEnd::IoError(error, "write " + name_);
    }
    if (stored == 0) throw end::RunEnd::IoError(end::kDiskFullError, "write " + name_);
    done += static_cast<std::size_t>(stored);
  }
  buffer_.clear();
}

void TextWriter::Sync() {
  Flush();
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    int error = errno == ENOSPC ? end::kDiskFullError : errno;
    throw end::RunEnd::IoError(error, "write " + name_);
  }
}

void TextWriter::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int error = errno == ENOSPC ? end::kDiskFullError : errno;
    throw end::RunEnd::IoError(error, "close " + name_);
  }
}

}  // namespace solvarra::text
