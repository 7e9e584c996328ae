// The bytes of a JSON document as its parser reads them: copied from the
// input's chunks into a buffer of the window's own, where the token being
// parsed lies whole and may be written. So the parser decodes each string
// where it stands (RapidJSON's in-place parse), and the plain text of a
// string (no escape, control character or byte beyond ASCII: nearly every
// string of a message is nothing else) is passed over by one scan, standing
// as it is, instead of through the parser's look at each of its bytes.
//
// The window reads the input only when the parser reaches the end of what
// it holds, marked by a NUL after the last byte, so it holds no more than a
// chunk past the parser, and never more than kLongestOmmToken + 2 bytes past
// the first byte of the token being parsed: the parser sees the end there
// and fails, and the window says why. The stream passes over the blanks
// between tokens itself, counting their line ends for the messages: JSON
// allows them nowhere else. A Ctrl-Z there ends the input, as it ends a DOS
// editor's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "readers/omm/omm_document_text.h"
#include "readers/omm/omm_set.h"
#include "text/line_end_counter.h"
#include "text/simd_scan.h"
#include "text/text_file.h"

namespace solvarra::readers {

class JsonWindow {
 public:
  // Blank lines passed over before the reader began count as lines.
  explicit JsonWindow(text::TextReader& input);

  // The offset in the input of a byte the window holds.
  std::size_t OffsetOf(const char* byte) const {
    return buffer_offset_ + static_cast<std::size_t>(byte - buffer_.get());
  }
  // The first byte the window holds, where the parser begins.
  char* Start() { return buffer_.get(); }
  // The end of the bytes held, where a NUL stands.
  char* End() const { return data_end_; }
  // Reads more bytes after those held, the parser having reached their end;
  // false once the input or the token allows no more.
  bool ReadMore();

  // Makes `token` (at or before the end of the bytes held) the start of a
  // token, with room for the longest, and gives where it now stands: the
  // bytes from it on move to the buffer's front when it lies too near the
  // buffer's end. A run of blanks is such a token too: it may be
  // kLongestOmmToken long and is looked at one byte past that.
  char* BeginToken(char* token) {
    if (static_cast<std::size_t>(buffer_end_ - token) <= kRoom) token = MoveToFront(token);
    token_ = token;
    return token;
  }
  char* Token() const { return token_; }
  // The message whose values may stand in the window, as views.
  void KeepValuesOf(OmmSet& set) { kept_ = &set; }

  // A line end of the blanks passed over, the byte after it at `next`.
  void CountBlank(char c, std::size_t next) {
    lines_.Take(c);
    if (c == '\r' || c == '\n') line_start_ = next;
  }
  void EndBlankRun() { lines_.Interrupt(); }
  // The input ends at `at`, a byte held: at a Ctrl-Z where blanks may
  // stand, or at a run of blanks too long. What follows is not read.
  void EndAt(char* at) {
    data_end_ = at;
    *at = '\0';
    ended_ = true;
  }
  void EndTooLongAt(char* at) {
    EndAt(at);
    token_too_long_ = true;
  }

  bool Ended() const { return ended_; }
  // True once the window ended at a token longer than kLongestOmmToken.
  bool TokenTooLong() const { return token_too_long_; }
  // The line of the next byte, from 1, and a byte's column.
  std::uint64_t Line() const { return lines_.Line(); }
  std::uint64_t Column(std::size_t offset) const { return offset - line_start_ + 1; }

 private:
  // A token and its two quotes, for a string's: the bytes from a token's
  // first that the parser may read.
  static constexpr std::size_t kRoom = kLongestOmmToken + 2;

  char* MoveToFront(char* token);
  bool CopyMore();

  text::TextReader& input_;
  std::unique_ptr<char[]> buffer_;
  char* buffer_end_;
  char* data_end_;             // the end of the bytes held
  std::size_t buffer_offset_;  // the input's bytes before the buffer's first
  std::string_view unread_;    // the rest of the input's last chunk
  char* token_;                // the current token's first byte
  OmmSet* kept_ = nullptr;
  text::LineEndCounter lines_;
  std::size_t line_start_ = 0;  // the offset of the current line's first byte
  bool ended_ = false;
  bool token_too_long_ = false;
};

// RapidJSON's input stream over a window: where the parser stands; the
// window holds the rest.
class JsonStream {
 public:
  using Ch = char;

  explicit JsonStream(JsonWindow& window)
      : next_(window.Start()), put_(window.Start()), window_(&window) {}

  Ch Peek() {
    Ch c = *next_;
    return c != '\0' ? c : PeekAtNul();
  }
  Ch Take() {
    Ch c = *next_;
    if (c == '\0') return TakeAtNul();
    ++next_;
    return c;
  }
  // The bytes taken so far.
  std::size_t Tell() const { return window_->OffsetOf(next_); }

  // The in-place parse writes a string's characters over its text, from
  // where PutBegin gives, right after the opening quote. The plain text
  // there is passed over here: it stands as the parser would write it, and
  // the parser goes on at the first byte that needs its closer look (the
  // closing quote, nearly always). The parser asks, too, where a number it
  // has read begins: at the token's first byte.
  Ch* PutBegin() {
    Ch* token = window_->Token();
    if (*token != '"') return token;
    Ch* head = next_;
    next_ = head + text::FindQuotedTextStop(head, static_cast<std::size_t>(window_->End() - head));
    put_ = next_;
    return head;
  }
  void Put(Ch c) { *put_++ = c; }
  void Flush() {}
  std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(put_ - begin); }

  // Passes over the blanks at the stream's position and begins the token
  // after them. Called before every token, and most tokens follow no blank:
  // inline.
  void SkipBlanks() {
    if (!IsBlankOrStop(*next_)) {
      next_ = window_->BeginToken(next_);
    } else {
      SkipBlankRun();
    }
  }
  // Passes over a byte-order mark that begins the input.
  void SkipByteOrderMark();
  // True once every byte up to the input's end (or its Ctrl-Z) is taken.
  bool AtEnd() { return Peek() == '\0' && window_->Ended(); }

 private:
  // A blank, a Ctrl-Z, which may end the input where blanks stand, or a
  // NUL, which may end the bytes held.
  static constexpr bool IsBlankOrStop(char c) {
    constexpr std::uint64_t kBytes =
        1ULL << ' ' | 1ULL << '\t' | 1ULL << '\r' | 1ULL << '\n' | 1ULL << text::kCtrlZ | 1ULL << 0;
    return static_cast<unsigned char>(c) <= ' ' && (kBytes >> static_cast<unsigned char>(c) & 1);
  }

  // At a NUL: one of the input's, which the parser fails at, or the end of
  // the bytes held, after which more are read when there are.
  Ch PeekAtNul() { return next_ == window_->End() && window_->ReadMore() ? *next_ : '\0'; }
  Ch TakeAtNul() {
    Ch c = PeekAtNul();
    if (next_ < window_->End()) ++next_;
    return c;
  }

  void SkipBlankRun();

  Ch* next_;
  Ch* put_;
  JsonWindow* window_;
};

}  // namespace solvarra::readers
