// The two-line sets of a NASA file, for tests over published sets.
#pragma once

#include <string>
#include <vector>

#include "support/session_files.h"

namespace solvarra::testing {

struct TwoLineSet {
  std::string name, line1, line2;
};

// The sets of a NASA file in input order (lines split on CR LF or LF): each
// line 1 followed by a line 2, with the line before it as its name line.
inline std::vector<TwoLineSet> ReadTwoLineSets(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes = ReadFile(path), line;
  for (char c : bytes) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  std::vector<TwoLineSet> sets;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with("1 ") && lines[i + 1].starts_with("2 "))
      sets.push_back({lines[i - 1], lines[i], lines[i + 1]});
  }
  return sets;
}

}  // namespace solvarra::testing
