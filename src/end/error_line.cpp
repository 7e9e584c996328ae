#include "end/error_line.h"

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

std::string StrayC1InCaretForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (std::size_t length = Utf8Length(text, at)) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    auto byte = static_cast<unsigned char>(text[at++]);
    if (byte >= 0x80 && byte <= 0x9F) {
      out += "M-";
      AppendCaret(out, static_cast<unsigned char>(byte - 0x80));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string CaretForm(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (IsControl(byte)) {
      AppendCaret(out, byte);
      continue;
    }
    auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (byte == kUtf8C1Lead && next >= 0x80 && next <= 0x9F) {
      out += "M-";
      AppendCaret(out, static_cast<unsigned char>(next - 0x80));
      ++at;
      continue;
    }
    out += static_cast<char>(byte);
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
