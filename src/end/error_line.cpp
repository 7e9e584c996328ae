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

}  // namespace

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
