#include "end/error_line.h"

#include <algorithm>

namespace solvarra::end {

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kUtf8C1Lead = 0xC2;

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == kDelete; }

void AppendCaret(std::string& out, unsigned char byte) {
  out += '^';
  out += byte == kDelete ? '?' : static_cast<char>(byte + 0x40);
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of the UTF-8 character that starts at `at`, or 0 when none
// does (a stray continuation byte, a lead byte without its continuations).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t next = at + 1; next < at + length; ++next) {
    if (!IsContinuation(static_cast<unsigned char>(text[next]))) return 0;
  }
  return length;
}

}  // namespace

std::string C1InCaretForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8Length(text, at);
    auto byte = static_cast<unsigned char>(text[at]);
    auto second = length == 2 ? static_cast<unsigned char>(text[at + 1]) : 0;
    bool c1_in_utf8 = byte == kUtf8C1Lead && second >= 0x80 && second <= 0x9F;
    bool c1_alone = length == 0 && byte >= 0x80 && byte <= 0x9F;
    if (c1_in_utf8 || c1_alone) {
      out += "M-";
      AppendCaret(out, static_cast<unsigned char>((c1_in_utf8 ? second : byte) - 0x80));
    } else {
      out.append(text.substr(at, std::max<std::size_t>(length, 1)));
    }
    at += std::max<std::size_t>(length, 1);
  }
  return out;
}

std::string CaretForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      AppendCaret(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string ErrorLine(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  std::string shown = CaretForm(line);
  shown += '\n';
  return shown;
}

}  // namespace solvarra::end
