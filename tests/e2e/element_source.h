// The element source of the download tests (element_source.py, beside it),
// started on 127.0.0.1 for one test and stopped with it, and the requests it
// saw.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_session.h"
#include "support/tmux_session.h"

namespace solvarra::testing {

inline const std::string kSourceScript = SOLVARRA_TEST_DATA "/../e2e/element_source.py";

// The source, in the folder "source" of the test's folder; stopped with the
// test.
class ElementSource {
 public:
  explicit ElementSource(const std::string& dir, const std::string& tls = "")
      : folder_(dir + "/source") {
    std::filesystem::create_directory(folder_);
    WriteFile(folder_ + "/sets.txt", ReadFile(SOLVARRA_TEST_DATA "/active.txt"));
    pid_ = std::stoi(CommandOutput("python3 " + Quoted(kSourceScript) + " " + Quoted(folder_) +
                                   " " + tls + " > /dev/null 2>&1 & echo $!"));
    for (int tries = 0; tries < 200 && !FileExists(folder_ + "/port"); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    port_ = ReadFile(folder_ + "/port");
  }
  ~ElementSource() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  std::string Url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + port_ + path;
  }
  // The requests so far, one line each: "PATH IF-NONE-MATCH IF-MODIFIED-SINCE".
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::string text = ReadFile(folder_ + "/requests");
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  std::string Sets() const { return ReadFile(folder_ + "/sets.txt"); }

 private:
  std::string folder_;
  std::string port_;
  int pid_ = 0;
};

}  // namespace solvarra::testing
