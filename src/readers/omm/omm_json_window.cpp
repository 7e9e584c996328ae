#include "readers/omm/omm_json_window.h"

#include <algorithm>
#include <cstring>

#include "text/byte_order_mark.h"

namespace solvarra::readers {

namespace {

constexpr bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Room for a token's limit and four reads: the bytes from a token on move to
// the front about once every four chunks, never more than a chunk or so.
constexpr std::size_t kWindowBytes = kLongestOmmToken + 2 + 4 * text::kReadChunk;

}  // namespace

JsonWindow::JsonWindow(text::TextReader& input)
    // Never zero-filled: the memory it occupies is what the input's bytes fill.
    : input_(input),
      // and the NUL after the bytes held
      buffer_(std::make_unique_for_overwrite<char[]>(kWindowBytes + 1)),
      buffer_end_(buffer_.get() + kWindowBytes),
      data_end_(buffer_.get()),
      buffer_offset_(0),
      token_(buffer_.get()),
      lines_(input.LinesRead().value_or(0)) {
  *data_end_ = '\0';
}

bool JsonWindow::ReadMore() {
  if (ended_) return false;
  if (static_cast<std::size_t>(data_end_ - token_) >= kRoom) {
    ended_ = token_too_long_ = true;
    return false;
  }
  if (!CopyMore()) {
    ended_ = true;
    return false;
  }
  return true;
}

// Copies the input's next bytes after those held, as many as the buffer
// and the token's limit take; false at the input's end. The token's limit
// lies within the buffer and past the bytes held, so there is room for one
// byte at least.
bool JsonWindow::CopyMore() {
  if (unread_.empty()) unread_ = input_.TakeBytes();
  if (unread_.empty()) return false;
  auto room = static_cast<std::size_t>(token_ + kRoom - data_end_);
  std::size_t count = std::min(unread_.size(), room);
  std::memcpy(data_end_, unread_.data(), count);
  data_end_ += count;
  *data_end_ = '\0';
  unread_.remove_prefix(count);
  return true;
}

char* JsonWindow::MoveToFront(char* token) {
  // The message's values that stand before the token are written over once
  // the buffer fills again: the message keeps copies.
  if (kept_ != nullptr) {
    for (std::size_t index = 0; index < kOmmFieldCount; ++index) {
      auto field = static_cast<OmmField>(index);
      if (kept_->viewed.test(index)) kept_->Set(field, kept_->Value(field));
    }
  }
  auto kept_bytes = static_cast<std::size_t>(data_end_ - token);
  std::memmove(buffer_.get(), token, kept_bytes + 1);
  buffer_offset_ += static_cast<std::size_t>(token - buffer_.get());
  data_end_ = buffer_.get() + kept_bytes;
  return buffer_.get();
}

void JsonStream::SkipBlankRun() {
  if (window_->Ended()) return;
  next_ = window_->BeginToken(next_);
  // Bytes are only added after the run while it is read: it stays where it is.
  const Ch* run = next_;
  for (Ch c = Peek(); IsJsonBlank(c); c = Peek()) {
    if (static_cast<std::size_t>(next_ - run) == kLongestOmmToken) {
      window_->EndTooLongAt(next_);
      return;
    }
    ++next_;
    window_->CountBlank(c, Tell());
  }
  window_->EndBlankRun();
  if (Peek() == text::kCtrlZ) {
    window_->EndAt(next_);
  } else if (!window_->Ended()) {
    next_ = window_->BeginToken(next_);
  }
}

void JsonStream::SkipByteOrderMark() {
  for (char mark : text::kUtf8ByteOrderMark) {
    if (Peek() != mark) return;
    Take();
  }
}

}  // namespace solvarra::readers
