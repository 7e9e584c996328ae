// Reading text files line by line.
//
// A line ends at a carriage return, a line feed, or a carriage return with
// the line feed right after it. Only a line's first 80 characters are taken;
// the rest of it is skipped. A Ctrl-Z (26) ends the readable content, and
// reading past the end gives empty lines without error.
//
// A failure that the operating system reports ends the run with the I/O
// error report (end::RunEnd::IoError) and its error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_source.h"
#include "text/short_string.h"
#include "text/wait_observer.h"

namespace solvarra::text {

inline constexpr char kCtrlZ = 26;

// The most a read of the file asks for. Large enough that a big file costs
// few system calls (each costs about as much as scanning its bytes), small
// enough to stay in the processor's second-level cache while its lines are
// cut out.
inline constexpr std::size_t kReadChunk = 64 * 1024;

class TextReader {
 public:
  // Reads the source's bytes; `name` names it in error reports. `observer`,
  // when given, hears of every wait.
  TextReader(std::unique_ptr<ByteSource> source, std::string name,
             WaitObserver* observer = nullptr);
  // Reads from bytes held in memory, for tests and fuzzing.
  static std::unique_ptr<TextReader> FromBytes(std::string bytes);

  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next line, at most 80 characters; empty at the end.
  ShortString ReadLine();
  // The same into `line`, which the readers reuse for every input line.
  void ReadLine(ShortString& line);
  // The next line where it stands in the buffer, taken as ReadLine takes it,
  // when it lies there whole with its line end and a window's bytes from its
  // start (nearly every line): then its start, with its length (at most 80)
  // in `length`, and kWindowBytes + 1 bytes from its start readable until
  // the next read. Else nullptr, and nothing is taken: ReadLine reads that
  // line. A line looked at where it stands needs no copy when it is passed
  // over.
  const char* TakeLineInPlace(std::size_t& length) {
    // One byte more than ReadLine's own fast case: the byte after the line
    // stop is in the buffer, so taking the line end reads nothing.
    if (end_ - position_ <= kWindowBytes) return nullptr;
    const char* start = buffer_.get() + position_;
    length = LineLengthInWindow(start);
    if (length > kShortStringCapacity) return nullptr;
    ++lines_read_;
    carriage_return_at_end_ = false;
    TakeLineEnd(length, start[length]);
    return start;
  }
  // The next line without its first `count` characters: what ReadLine gives,
  // less those. A label that begins its line is so dropped without copying
  // the line twice.
  void ReadLineAfter(std::size_t count, ShortString& line);
  // True when no byte is left or the next byte is a Ctrl-Z; consumes nothing.
  bool AtEnd() {
    int next = Peek();
    return next < 0 || next == kCtrlZ;
  }
  // Passes over, without reading them one by one, the lines that ReadLine
  // would give next and that do not hold `text` (at least one character)
  // within their first 80 characters. It stops before the first line that
  // may hold it, before a line that runs on past the bytes read so far, and
  // before a Ctrl-Z's line; so the lines it passes are exactly lines that a
  // search of each would have dropped. It reads nothing and never waits.
  // Returns the 1-based position of `text` in the line it stopped before,
  // as a search of that line would give it, when it stopped because of it;
  // else 0 (the line may still hold it).
  std::size_t SkipLinesWithout(std::string_view text);
  // The bytes read next, as they stand, at least one unless the input is at
  // its end (then empty): no line rule, no cut at 80 characters, no stop at
  // a Ctrl-Z, for the encodings whose lines and values run long. They are
  // taken; the view holds until the next read.
  std::string_view TakeBytes();
  // Takes a shared lock on the file, so that a writer that locks it (a run
  // that writes it over in place) does not change it while it is read; the
  // lock goes with Close. A file locked by a writer is waited for: the
  // observer hears of the wait before it begins and when a signal cuts it
  // short (and may end it so). Where the file system has no locks, or the
  // reader reads no file, the file is read unlocked.
  void KeepWritersOut();
  // Reading ahead: from BeginLookAhead on, every byte read is kept, and
  // EndLookAhead goes back to where it began, so that what was read is read
  // again, also from a pipe that gives each byte once. Once about `limit`
  // bytes are kept, no more are read: the reader seems at its end until the
  // look-ahead ends.
  void BeginLookAhead(std::size_t limit = SIZE_MAX);
  void EndLookAhead();
  // While looking ahead: true once the limit has stopped the reading, so
  // that the seeming end is the limit's and not the input's.
  bool LookAheadFull() const {
    return looking_ahead_ && !at_end_of_bytes_ && end_ - look_ahead_start_ >= look_ahead_limit_;
  }
  // Passes over the lines that hold nothing but blanks and tabs, up to the
  // first line with other text (or a Ctrl-Z), which stays to be read. Such
  // lines are dropped by every reader, so a long run of them need not be
  // kept by a look-ahead that follows. Not while looking ahead.
  void SkipBlankLines();
  // How many lines were taken so far, so the number of the line read last:
  // for a message that says where the input went wrong. Nothing once lines
  // were passed over uncounted (SkipLinesWithout) or bytes taken raw.
  std::optional<std::size_t> LinesRead() const {
    return lines_counted_ ? std::optional<std::size_t>(lines_read_) : std::nullopt;
  }
  // Closes the file; a closed reader is at its end.
  void Close();
  const std::string& name() const { return name_; }
  // The identity of the file the reader reads; nothing for bytes in memory.
  std::optional<FileKey> Identity() const { return source_ ? source_->Identity() : std::nullopt; }

 private:
  // The next byte without consuming it, or -1 at the end of the bytes. Asked
  // before every line, so the buffered case is inline.
  int Peek() {
    return position_ < end_ ? static_cast<unsigned char>(buffer_[position_]) : PeekAfterRefill();
  }
  int PeekAfterRefill();
  // Reads the next chunk once every buffered byte is taken; false when the
  // file has no more bytes.
  bool Refill();
  // Makes room for the next chunk, keeping the bytes read ahead at the
  // buffer's start; gives their number.
  std::size_t KeepBytesReadAhead();
  // Consumes a line of `length` characters that lies whole in the buffer
  // with its line stop `stop`; a Ctrl-Z stays unread.
  void TakeLineEnd(std::size_t length, char stop) {
    position_ += length;
    if (stop == kCtrlZ) return;  // it ends the text and stays to be seen
    ++position_;
    if (stop == '\r' && Peek() == '\n') ++position_;
  }
  // Appends the line's characters, up to its line end, a Ctrl-Z, the end of
  // the bytes or the 80th character.
  void TakeLineText(ShortString& line);
  // Consumes everything through the line end; a Ctrl-Z stays unread.
  void SkipRestOfLine();
  // The bytes read and not yet taken, up to the first Ctrl-Z.
  std::string_view BufferedText() {
    if (!ctrl_z_known_ || ctrl_z_ < position_) FindCtrlZ();
    return {buffer_.get() + position_, ctrl_z_ - position_};
  }
  // Moves position_ past the whole blank lines from `index` on; false when
  // a line with other text stops it. `index` ends where the scan ended.
  bool PassBlankLines(std::size_t& index);
  // Finds the first Ctrl-Z at or after position_ (end_ when there is none).
  void FindCtrlZ();
  // Where the line after the line stop at `stop` of `rest` begins; npos for
  // a carriage return at the very end of the bytes read so far.
  std::size_t AfterLineStop(std::string_view rest, std::size_t stop) const;
  // Where the line that ends at `stop` begins.
  std::size_t LineStartBefore(std::string_view rest, std::size_t stop) const;

  std::unique_ptr<ByteSource> source_;  // none for bytes in memory, and once closed
  std::string name_;
  WaitObserver* observer_;
  bool may_wait_ = false;  // a read can wait for its writer
  // Bytes [position_, end_) of buffer_ are read but not yet taken. The
  // buffer is made on the first read and never zero-filled, so the memory it
  // occupies is what the file's bytes fill: one chunk, or what a look-ahead
  // keeps, up to its limit and a chunk.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool at_end_of_bytes_ = false;
  std::size_t ctrl_z_ = 0;  // the first Ctrl-Z at or after position_, else end_
  std::size_t lines_read_ = 0;
  bool lines_counted_ = true;
  // A carriage return that ended the bytes read so far while blank lines
  // were passed: a line feed after it belongs to the same line end.
  bool carriage_return_at_end_ = false;
  // What the count was where a look-ahead began, for its end.
  std::size_t look_ahead_lines_read_ = 0;
  bool look_ahead_lines_counted_ = true;
  bool looking_ahead_ = false;
  std::size_t look_ahead_start_ = 0;  // where EndLookAhead goes back to
  std::size_t look_ahead_limit_ = 0;
  bool ctrl_z_known_ = false;
};

}  // namespace solvarra::text
