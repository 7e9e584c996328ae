// The bytes of a file as the program's single-byte text, told apart from
// what is not such text before a reader sees it.
//
// A file that begins with a UTF-16 byte-order mark (FF FE, little-endian, or
// FE FF, big-endian: Notepad's "Unicode") holds UTF-16 text. Element sets so
// saved are converted while they stream, the mark dropped: each ASCII
// character becomes its byte, so that the sets read exactly as the same
// sets saved as ANSI; a character beyond ASCII becomes its UTF-8 bytes, as
// the JSON and XML readers give such characters, so that nothing of a name
// is lost; half a character (a surrogate without its pair, an odd last byte)
// becomes "?". A Keplerian or QTH file in UTF-16 is refused instead: its
// lines would be read as nonsense and a file written over it would lose it.
//
// A NUL byte before the first Ctrl-Z (which ends the readable text) marks
// binary data, or UTF-16 without its mark: every file is refused for it.
// The refusal is thrown from the read as NotSingleByteText, so it ends the
// run wherever the reading stands; only the bytes read so far are looked at.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "text/byte_source.h"

namespace solvarra::text {

// Why a file is refused, in one line, whole: "KEPC.DAT is UTF-16 text, not a
// Keplerian file: save it as ANSI".
struct NotSingleByteText {
  std::string message;
};

class SingleByteSource final : public ByteSource {
 public:
  // Reads `source`, named `name` in a refusal. With `kind` ("a Keplerian
  // file") UTF-16 text is refused as not being one; without it, it is
  // converted.
  SingleByteSource(std::unique_ptr<ByteSource> source, std::string name,
                   std::optional<std::string> kind = std::nullopt);

  // The file's text; throws NotSingleByteText at the first read that meets
  // what it refuses.
  ReadResult Read(char* buffer, std::size_t count) override;
  bool MayWait() const override { return source_->MayWait(); }
  bool BytesWaiting() const override {
    return converted_position_ < converted_.size() || source_->BytesWaiting();
  }
  void KeepWritersOut(WaitObserver* observer, const std::string& name) override {
    source_->KeepWritersOut(observer, name);
  }
  std::optional<FileKey> Identity() const override { return source_->Identity(); }
  void Close() noexcept override { source_->Close(); }

 private:
  enum class Form { kNotYetKnown, kSingleByte, kUtf16LittleEndian, kUtf16BigEndian };

  // Reads the first bytes, which tell the form, and goes on in it.
  ReadResult ReadFirst(char* buffer, std::size_t count);
  // Whether the bytes read so far may be the start of a byte-order mark.
  bool MayStillBeAMark() const;
  ReadResult ReadSingleByte(char* buffer, std::size_t count);
  ReadResult ReadUtf16(char* buffer, std::size_t count);
  // Gives what `converted_` holds and has not given yet.
  ReadResult GiveConverted(char* buffer, std::size_t count);
  // Converts the whole code units of `raw_`, keeping an odd byte for the
  // next read (or, at the end, writing "?" for it).
  void ConvertUtf16();
  void AppendCodeUnit(char16_t unit);
  void AppendUtf8(char32_t character);
  // Throws for a NUL byte before the first Ctrl-Z of `bytes`.
  void CheckText(const char* bytes, std::size_t count);
  [[noreturn]] void Refuse(bool utf16) const;

  std::unique_ptr<ByteSource> source_;
  std::string name_;
  std::optional<std::string> kind_;
  Form form_ = Form::kNotYetKnown;
  bool past_ctrl_z_ = false;  // the text has ended: nothing after it is looked at
  bool source_at_end_ = false;
  std::string raw_;        // bytes read, not converted yet
  std::string converted_;  // text made, given from converted_position_ on
  std::size_t converted_position_ = 0;
  char16_t high_surrogate_ = 0;  // the first half of a pair, waiting for its second
};

}  // namespace solvarra::text
