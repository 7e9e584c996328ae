#include "text/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "run/run_end.h"

namespace solvarra::text {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

}  // namespace

// ---- TextReader ------------------------------------------------------------

TextReader::TextReader(int fd, bool owns_fd, std::string name)
    : fd_(fd), owns_fd_(owns_fd), name_(std::move(name)) {}

TextReader::~TextReader() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TextReader> TextReader::Open(const std::string& name, int& error_number) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_number = errno;
    return nullptr;
  }
  return std::unique_ptr<TextReader>(new TextReader(fd, true, name));
}

std::unique_ptr<TextReader> TextReader::StandardInput() {
  return std::unique_ptr<TextReader>(new TextReader(STDIN_FILENO, false, "standard input"));
}

std::unique_ptr<TextReader> TextReader::FromBytes(std::string bytes) {
  auto reader = std::unique_ptr<TextReader>(new TextReader(-1, false, "memory"));
  reader->buffer_ = std::move(bytes);
  reader->at_end_of_bytes_ = true;
  return reader;
}

void TextReader::Close() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  position_ = 0;
  at_end_of_bytes_ = true;
}

void TextReader::Refill() {
  buffer_.erase(0, position_);
  position_ = 0;
  if (fd_ < 0) {
    at_end_of_bytes_ = true;
    return;
  }
  std::size_t kept = buffer_.size();
  buffer_.resize(kept + kReadChunk);
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data() + kept, kReadChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw run::RunEnd::IoError(errno, "read " + name_);
  buffer_.resize(kept + static_cast<std::size_t>(got));
  if (got == 0) at_end_of_bytes_ = true;
}

int TextReader::Peek() {
  if (position_ >= buffer_.size()) {
    if (at_end_of_bytes_) return -1;
    Refill();
    if (position_ >= buffer_.size()) return -1;
  }
  return static_cast<unsigned char>(buffer_[position_]);
}

bool TextReader::AtEnd() {
  int next = Peek();
  return next < 0 || next == kCtrlZ;
}

ShortString TextReader::ReadLine() {
  ShortString line;
  for (int next = Peek(); line.size() < kShortStringCapacity; next = Peek()) {
    if (next < 0 || next == kCtrlZ || next == kCarriageReturn || next == kLineFeed) break;
    line.PushBack(static_cast<char>(next));
    ++position_;
  }
  // Skip the rest of the line through its line end; a Ctrl-Z stays unread.
  for (int next = Peek(); next >= 0 && next != kCtrlZ; next = Peek()) {
    ++position_;
    if (next == kLineFeed) break;
    if (next == kCarriageReturn) {
      if (Peek() == kLineFeed) ++position_;
      break;
    }
  }
  return line;
}

// ---- TextWriter ------------------------------------------------------------

TextWriter::TextWriter(int fd, std::string name, WriteCall write_call)
    : fd_(fd), name_(std::move(name)), write_call_(std::move(write_call)) {
  if (!write_call_) write_call_ = [](int f, const void* b, std::size_t n) { return ::write(f, b, n); };
  buffer_.reserve(kWriteChunk + 128);
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TextWriter::WriteLine(std::string_view text) {
  if (fd_ < 0) throw run::RunEnd::IoError(run::kFileNotOpenForOutputError, "write " + name_);
  buffer_.append(text);
  buffer_.push_back(kCarriageReturn);
  buffer_.push_back(kLineFeed);
  ++lines_;
  if (buffer_.size() >= kWriteChunk) Flush();
}

void TextWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t stored = write_call_(fd_, buffer_.data() + done, buffer_.size() - done);
    if (stored < 0 && errno == EINTR) continue;
    if (stored < 0) {
      int error = errno == ENOSPC ? run::kDiskFullError : errno;
      throw run::RunEnd::IoError(error, "write " + name_);
    }
    if (stored == 0) throw run::RunEnd::IoError(run::kDiskFullError, "write " + name_);
    done += static_cast<std::size_t>(stored);
  }
  buffer_.clear();
}

void TextWriter::Sync() {
  Flush();
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    int error = errno == ENOSPC ? run::kDiskFullError : errno;
    throw run::RunEnd::IoError(error, "write " + name_);
  }
}

void TextWriter::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int error = errno == ENOSPC ? run::kDiskFullError : errno;
    throw run::RunEnd::IoError(error, "close " + name_);
  }
}

}  // namespace solvarra::text
