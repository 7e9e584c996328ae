/*
 * Passes on another source's bytes as single-byte text, settling their form at the first read and
 * keeping to it. Plain bytes then go straight into the caller's buffer, apart from those read to
 * look for a mark, while UTF-16 passes from `raw_` through `converted_` to the caller. On both
 * paths the text is checked in order before it is given, since the check remembers whether a
 * Ctrl-Z has gone by. A read that fails or is interrupted leaves this state usable, so the caller
 * can simply read again.
 */
#include "text/single_byte_source.h"

#include <algorithm>
#include <cstring>

#include "text/byte_order_mark.h"
#include "text/text_file.h"

namespace solvarra::text {

namespace {

constexpr std::size_t kMarkLength = 2;

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// What stands for half a character.
constexpr char kHalfCharacter = '?';

}  // namespace

SingleByteSource::SingleByteSource(std::unique_ptr<ByteSource> source, std::string name,
                                   std::optional<std::string> kind)
    : source_(std::move(source)), name_(std::move(name)), kind_(std::move(kind)) {}

ReadResult SingleByteSource::Read(char* buffer, std::size_t count) {
  // A source asked for no bytes would give none, which the code below takes for the end of the
  // input.
  if (count == 0) return {};
  switch (form_) {
    case Form::kNotYetKnown:
      return ReadFirst(buffer, count);
    case Form::kSingleByte:
      return ReadSingleByte(buffer, count);
    default:
      return ReadUtf16(buffer, count);
  }
}

ReadResult SingleByteSource::ReadFirst(char* buffer, std::size_t count) {
  // A pipe may give a mark's bytes one by one.
  while (!source_at_end_ && MayStillBeAMark()) {
    ReadResult got = source_->Read(buffer, count);
    // The form is still unknown and `raw_` keeps its bytes, so the next call resumes the search.
    if (got.error || got.interrupted) return got;
    if (got.count == 0) source_at_end_ = true;
    raw_.append(buffer, got.count);
  }
  if (raw_.starts_with("\xFF\xFE") || raw_.starts_with("\xFE\xFF")) {
    if (kind_) Refuse(true);
    form_ = raw_[0] == '\xFF' ? Form::kUtf16LittleEndian : Form::kUtf16BigEndian;
    raw_.erase(0, kMarkLength);
    return ReadUtf16(buffer, count);
  }
  // Element sets saved as UTF-8 by a Windows editor begin with its mark,
  // which is no part of their text: a first line of the mark alone is then
  // the blank line it looks like, and no name begins with it. A Keplerian
  // or QTH file keeps its bytes as they are.
  if (!kind_ && raw_.starts_with(kUtf8ByteOrderMark)) raw_.erase(0, kUtf8ByteOrderMark.size());
  // What was read to look for the mark is the text's start.
  form_ = Form::kSingleByte;
  // `converted_` is still empty here, so the swap also leaves `raw_` empty.
  converted_.swap(raw_);
  CheckText(converted_.data(), converted_.size());
  // A mark that came alone in its reads leaves nothing to give yet.
  return ReadSingleByte(buffer, count);
}

bool SingleByteSource::MayStillBeAMark() const {
  if (raw_.empty()) return true;
  if (raw_.size() < kMarkLength && (raw_[0] == '\xFF' || raw_[0] == '\xFE')) return true;
  return !kind_ && raw_.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(raw_);
}

ReadResult SingleByteSource::ReadSingleByte(char* buffer, std::size_t count) {
  if (converted_position_ < converted_.size()) return GiveConverted(buffer, count);
  if (source_at_end_) return {};
  ReadResult got = source_->Read(buffer, count);
  CheckText(buffer, got.count);
  return got;
}

ReadResult SingleByteSource::ReadUtf16(char* buffer, std::size_t count) {
  // One read may bring only an odd byte or a high surrogate. Returning no bytes then would look
  // like the end, so the loop goes on until there is text.
  while (converted_position_ == converted_.size()) {
    converted_.clear();
    converted_position_ = 0;
    if (raw_.size() < kMarkLength) {
      if (source_at_end_ && raw_.empty() && high_surrogate_ == 0) return {};
      if (!source_at_end_) {
        std::size_t held = raw_.size();
        // Asks for at least two bytes, so that even a `count` of 1 can complete a code unit.
        raw_.resize(held + std::max(count, kMarkLength));
        ReadResult got = source_->Read(raw_.data() + held, raw_.size() - held);
        // Cut back before the error test, so that `raw_` holds only bytes really read and a held
        // odd byte survives a retry.
        raw_.resize(held + got.count);
        if (got.error || got.interrupted) return got;
        if (got.count == 0) source_at_end_ = true;
      }
    }
    ConvertUtf16();
    // Checked after conversion, because UTF-16 itself is full of zero bytes: "A" is 41 00 in
    // little-endian.
    CheckText(converted_.data(), converted_.size());
  }
  return GiveConverted(buffer, count);
}

ReadResult SingleByteSource::GiveConverted(char* buffer, std::size_t count) {
  std::size_t given = std::min(count, converted_.size() - converted_position_);
  std::memcpy(buffer, converted_.data() + converted_position_, given);
  converted_position_ += given;
  ReadResult result;
  result.count = given;
  return result;
}

void SingleByteSource::ConvertUtf16() {
  bool little_endian = form_ == Form::kUtf16LittleEndian;
  std::size_t index = 0;
  // With five bytes, units are taken at 0 and 2, and the byte at 4 stays.
  for (; index + 1 < raw_.size(); index += 2) {
    auto first = static_cast<unsigned char>(raw_[index]);
    auto second = static_cast<unsigned char>(raw_[index + 1]);
    AppendCodeUnit(
        static_cast<char16_t>(little_endian ? first | second << 8 : first << 8 | second));
  }
  raw_.erase(0, index);
  if (!source_at_end_) return;
  // The text ends inside a character.
  if (high_surrogate_ != 0 || !raw_.empty()) converted_ += kHalfCharacter;
  // Unless both leftovers are cleared, ReadUtf16 never sees its end and "?" is written again and
  // again.
  high_surrogate_ = 0;
  raw_.clear();
}

// A unit that fails to complete a pair is still handled itself: D83D then 0041 gives "?A".
void SingleByteSource::AppendCodeUnit(char16_t unit) {
  if (high_surrogate_ != 0) {
    char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    if (IsLowSurrogate(unit)) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return AppendUtf8(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                        (static_cast<char32_t>(unit) - 0xDC00));
    }
    converted_ += kHalfCharacter;
  }
  if (IsHighSurrogate(unit)) {
    high_surrogate_ = unit;
  } else if (IsLowSurrogate(unit)) {
    converted_ += kHalfCharacter;
  } else {
    AppendUtf8(unit);
  }
}

void SingleByteSource::AppendUtf8(char32_t character) {
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (character < 0x80) {
    converted_ += byte(character);
  } else if (character < 0x800) {
    converted_ += byte(0xC0 | character >> 6);
    converted_ += byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    converted_ += byte(0xE0 | character >> 12);
    converted_ += byte(0x80 | (character >> 6 & 0x3F));
    converted_ += byte(0x80 | (character & 0x3F));
  } else {
    // 0x1F600 becomes F0 9F 98 80.
    converted_ += byte(0xF0 | character >> 18);
    converted_ += byte(0x80 | (character >> 12 & 0x3F));
    converted_ += byte(0x80 | (character >> 6 & 0x3F));
    converted_ += byte(0x80 | (character & 0x3F));
  }
}

void SingleByteSource::CheckText(const char* bytes, std::size_t count) {
  if (past_ctrl_z_ || count == 0) return;
  const void* ctrl_z = std::memchr(bytes, kCtrlZ, count);
  std::size_t text =
      ctrl_z ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - bytes) : count;
  if (std::memchr(bytes, '\0', text) != nullptr) Refuse(false);
  // Set only after the bytes before the Ctrl-Z have passed; later calls then return at once.
  past_ctrl_z_ = ctrl_z != nullptr;
}

void SingleByteSource::Refuse(bool utf16) const {
  // `kind_` must be set here, which ReadFirst tests before it calls.
  if (utf16)
    throw NotSingleByteText{name_ + " is UTF-16 text, not " + *kind_ + ": save it as ANSI"};
  throw NotSingleByteText{name_ + " holds a NUL byte: binary data, not " + kind_.value_or("text")};
}

}  // namespace solvarra::text
