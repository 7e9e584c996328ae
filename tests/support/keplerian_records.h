// Reading a written Keplerian file back in tests, and making two-line sets.
#pragma once

#include <string>
#include <vector>

namespace solvarra::testing {

// The lines of a file whose every line ends with CR LF; a last line without
// its CR LF is kept as it stands.
inline std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Record `index` (1-based) of a file's lines: its 17 lines.
inline std::vector<std::string> Record(const std::vector<std::string>& lines, int index) {
  auto first = lines.begin() + (index - 1) * 17;
  return {first, first + 17};
}

// A NASA two-line set with its name line: `catalog` is the 5-character
// catalog number and `epoch` fills columns 19-32 of line 1.
inline std::vector<std::string> NasaSet(const std::string& name, const std::string& catalog,
                                        const std::string& epoch = "20300.90363487") {
  return {name, "1 " + catalog + "U 74089B   " + epoch + " -.00000020  00000-0  15674-3 0  9997",
          "2 " + catalog + " 101.8190 269.9900 0012460 109.9628 273.2695 12.53645810102462"};
}

// Sets joined into the lines of one input file.
inline std::vector<std::string> Join(const std::vector<std::vector<std::string>>& sets) {
  std::vector<std::string> lines;
  for (const auto& set : sets) lines.insert(lines.end(), set.begin(), set.end());
  return lines;
}

}  // namespace solvarra::testing
