#include "console/size_notice.h"

#include <string_view>

namespace solvarra::console {

std::vector<std::string> SizeNoticeLines(int columns, int rows, std::string_view window) {
  std::string notice = "solvarra needs a " + std::string(window) +
                       " of at least 80x25; this one is " + std::to_string(columns) + "x" +
                       std::to_string(rows) + ". Enlarge it to continue, or press Ctrl-C to quit.";
  std::vector<std::string> lines(1);
  std::string_view text = notice;
  while (!text.empty()) {
    std::size_t end = text.find(' ');
    std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(columns)) {
      lines.emplace_back(word);
    } else {
      if (!line.empty()) line += ' ';
      line += word;
    }
  }
  return lines;
}

}  // namespace solvarra::console
