/*
 * Converts text between CP437 bytes and UTF-16, and takes apart pipe paths and command lines. Both
 * directions pass codes below 128 through unchanged and use the console's CP437 table for the
 * rest, so a name made of CP437 characters survives the round trip. InCodePage goes through UTF-16
 * on its way to another code page. The functions share no state.
 */
#include "platform/windows/names.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "console/cp437.h"

namespace solvarra::platform {

namespace {

constexpr char kUnmapped = '?';
constexpr std::uint8_t kFirstUpperByte = 128;

bool IsSurrogatePair(char16_t high, char16_t low) {
  return high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
}

// The byte of each character of 128-255 in the table, looked up by a scan:
// names and keys are short, and the table is small.
std::optional<std::uint8_t> UpperByteOf(char32_t character) {
  for (int byte = kFirstUpperByte; byte <= 255; ++byte) {
    if (console::Cp437CodePoint(static_cast<std::uint8_t>(byte)) == character) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program's name: up to the first blank, quotes only grouping.
std::size_t ReadProgramName(std::wstring_view line, std::wstring& word) {
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == L'"') {
      quoted = !quoted;
    } else {
      word += line[i];
    }
  }
  return i;
}

}  // namespace

std::wstring WideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char c : name) {
    auto byte = static_cast<std::uint8_t>(c);
    wide += byte < kFirstUpperByte ? static_cast<wchar_t>(byte)
                                   : static_cast<wchar_t>(console::Cp437CodePoint(byte));
  }
  return wide;
}

std::string Cp437Text(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = static_cast<char16_t>(text[i]);
    // Control codes pass here too, not only printable characters.
    if (c < kFirstUpperByte) {
      bytes += static_cast<char>(c);
      continue;
    }
    // Both halves are consumed for a single '?'. A lone surrogate falls through to the table,
    // which lacks it, and also gives one '?'.
    if (i + 1 < text.size() && IsSurrogatePair(c, static_cast<char16_t>(text[i + 1]))) {
      ++i;  // outside the code page, which lies below U+10000
      bytes += kUnmapped;
      continue;
    }
    std::optional<std::uint8_t> byte = UpperByteOf(c);
    bytes += byte ? static_cast<char>(*byte) : kUnmapped;
  }
  return bytes;
}

std::string InCodePage(std::string_view text, unsigned code_page) {
  std::wstring wide = WideName(text);
  // WideCharToMultiByte treats a zero length as an error, so empty text returns early.
  if (wide.empty()) return {};
  int length = static_cast<int>(wide.size());
  // The first call only measures. With an explicit length no terminating null is counted, so the
  // string gets exactly the converted bytes; a failed measurement leaves it empty.
  int size = ::WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::optional<std::uint8_t> Cp437Key(char16_t character) {
  if (character < kFirstUpperByte) return static_cast<std::uint8_t>(character);
  return UpperByteOf(character);
}

std::optional<std::wstring> PipeName(std::wstring_view path) {
  auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() < 3 || !separator(path[0]) || !separator(path[1])) return std::nullopt;
  std::size_t host_end = 2;
  while (host_end < path.size() && !separator(path[host_end])) ++host_end;
  std::wstring_view host = path.substr(2, host_end - 2);
  // When the host runs to the end of the path, host_end + 1 lies past it and substr would throw;
  // min leaves an empty rest, refused below. For \\?\pipe\log the host is ? and the rest pipe\log.
  std::wstring_view rest = path.substr(std::min(host_end + 1, path.size()));
  constexpr std::wstring_view kPipe = L"pipe";
  // The length test comes first: it refuses a pipe prefix with no name after it and keeps the
  // index of the separator in range.
  if (host.empty() || rest.size() <= kPipe.size() + 1 || !separator(rest[kPipe.size()])) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kPipe.size(); ++i) {
    if (std::towlower(rest[i]) != kPipe[i]) return std::nullopt;
  }
  std::wstring name = L"\\\\";
  name += host == L"?" ? std::wstring_view(L".") : host;
  name += L"\\pipe\\";
  // The pipe's own name is copied as it stands, with its case and any further separators.
  name += rest.substr(kPipe.size() + 1);
  return name;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  // The program's name always takes the first place, even when the line is empty, so callers can
  // skip index 0.
  std::vector<std::wstring> words(1);
  std::size_t i = ReadProgramName(line, words[0]);
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return words;
    std::wstring word;
    bool quoted = false;
    // A quoted part left open runs to the end of the line, blanks included.
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == L'"') {
        // Three backslashes and a quote give one backslash and a literal quote; two and a quote
        // give one backslash, and the quote is then handled as a bare one.
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          word += L'"';  // "" inside quotes
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      word.append(backslashes, L'\\');
      if (i < line.size() && (quoted || !IsBlank(line[i]))) word += line[i++];
    }
    // Pushed even when empty, so that "" on the command line stays an argument of its own.
    words.push_back(std::move(word));
  }
}

}  // namespace solvarra::platform
