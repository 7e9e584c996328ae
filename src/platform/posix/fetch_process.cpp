/*
 * Runs a download in a helper process and turns what it prints into a DownloadResult. Fetch starts
 * the helper on two pipes, reads the body from its standard output and lines of facts from its
 * standard error in one poll loop, then reaps it. The observer is called from that loop and may
 * throw to end the run, so the helper is killed and reaped on that path as well. FindFetchHelper
 * looks for the helper's path, and an empty path makes Fetch return a failure without starting
 * anything.
 */
#include "platform/posix/fetch_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace solvarra::platform {

namespace {

constexpr int kPollMilliseconds = 100;  // how often an end is looked for meanwhile

// The helper's run: its pid and the read ends of its two pipes.
struct Helper {
  pid_t pid = -1;
  int body = -1;
  int facts = -1;
};

// Starts the helper with the request in its arguments; no shell sees them.
bool StartHelper(const std::string& path, const run::DownloadRequest& request, int stall,
                 Helper& helper) {
  int body[2], facts[2];
  // Close-on-exec keeps the pipes' own descriptors out of the helper; it gets only the copies that
  // the dup2 actions below place on its standard output and error.
  if (::pipe2(body, O_CLOEXEC) != 0) return false;
  if (::pipe2(facts, O_CLOEXEC) != 0) {
    ::close(body[0]);
    ::close(body[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, body[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, facts[1], STDERR_FILENO);
  std::string limit = std::to_string(request.byte_limit);
  std::string stall_text = std::to_string(stall);
  // The order is the one solvarra-fetch expects. An empty etag or last_modified still takes its
  // place, since the helper insists on an argc of 6.
  std::vector<char*> argv{const_cast<char*>(path.c_str()),
                          const_cast<char*>(request.url.c_str()),
                          const_cast<char*>(request.etag.c_str()),
                          const_cast<char*>(request.last_modified.c_str()),
                          limit.data(),
                          stall_text.data(),
                          nullptr};
  int failed = ::posix_spawn(&helper.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  // The write ends are closed here even after a successful start: while this process held one, its
  // pipe would never reach end of file and ReadHelper would not return.
  posix_spawn_file_actions_destroy(&actions);
  ::close(body[1]);
  ::close(facts[1]);
  helper.body = body[0];
  helper.facts = facts[0];
  if (failed == 0) return true;
  ::close(helper.body);
  ::close(helper.facts);
  return false;
}

// These words must match those of FailureKind in solvarra_fetch.cpp; an unknown one becomes
// kOther.
run::DownloadFailure FailureOf(const std::string& kind) {
  using run::DownloadFailure;
  if (kind == "name-not-resolved") return DownloadFailure::kNameNotResolved;
  if (kind == "connection-refused") return DownloadFailure::kConnectionRefused;
  if (kind == "untrusted-certificate") return DownloadFailure::kUntrustedCertificate;
  if (kind == "secure-connection") return DownloadFailure::kSecureConnection;
  if (kind == "cut-short") return DownloadFailure::kCutShort;
  if (kind == "stalled") return DownloadFailure::kStalled;
  if (kind == "too-large") return DownloadFailure::kTooLarge;
  return DownloadFailure::kOther;
}

// Takes one line of facts into the result; a progress line goes to the
// observer.
void TakeFact(const std::string& line, run::DownloadResult& result, run::DownloadObserver& observer,
              bool& answered) {
  std::size_t space = line.find(' ');
  std::string word = line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (word == "progress") {
    // For "progress 4096 -1" the first call yields 4096 and leaves end at " -1"; the second yields
    // -1, passed on as an unknown total. A total of 0 counts as unknown too.
    char* end = nullptr;
    std::uint64_t received = std::strtoull(rest.c_str(), &end, 10);
    long long total = std::strtoll(end, nullptr, 10);
    observer.ShowDownloadProgress(received,
                                  total > 0 ? std::optional<std::uint64_t>(total) : std::nullopt);
  } else if (word == "status") {
    result.status = std::atoi(rest.c_str());
    answered = true;
  } else if (word == "etag") {
    result.etag = rest;
  } else if (word == "last-modified") {
    result.last_modified = rest;
  } else if (word == "location") {
    result.location = rest;
  } else if (word == "failure") {
    // "failure stalled Timeout was reached" gives the kind "stalled" and the detail "Timeout was
    // reached".
    std::size_t kind_end = rest.find(' ');
    result.failure = FailureOf(rest.substr(0, kind_end));
    result.detail = kind_end == std::string::npos ? "" : rest.substr(kind_end + 1);
    answered = true;
  } else if (!line.empty()) {
    result.detail = line;  // the loader's or the system's words
  }
}

// Whether the pipe still has bytes to come; what came is added to `bytes`.
bool Drain(int fd, std::string& bytes) {
  char buffer[65536];
  ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count > 0) bytes.append(buffer, static_cast<std::size_t>(count));
  // An interrupted read leaves the pipe open for another try; end of file and other errors end it.
  return count > 0 || (count < 0 && errno == EINTR);
}

// Reads both pipes to their ends, telling the observer of the progress and
// letting it end the run between reads.
void ReadHelper(Helper& helper, run::DownloadResult& result, run::DownloadObserver& observer,
                bool& answered) {
  std::string facts;
  bool body_open = true, facts_open = true;
  bool shown = false;  // progress drawn since the screen was last shown in full
  observer.BeforeWait();
  while (body_open || facts_open) {
    // The frame that the progress went into may have been put off: it is
    // shown before the wait, which may be long.
    if (shown) observer.BeforeWait();
    shown = false;
    // poll ignores a negative descriptor. Without this, the hangup of a pipe that has ended would
    // wake the loop at once on every pass while the other is still open.
    pollfd fds[2] = {{body_open ? helper.body : -1, POLLIN, 0},
                     {facts_open ? helper.facts : -1, POLLIN, 0}};
    int ready = ::poll(fds, 2, kPollMilliseconds);
    if (ready > 0 && fds[0].revents != 0) body_open = Drain(helper.body, result.body);
    if (ready > 0 && fds[1].revents != 0) facts_open = Drain(helper.facts, facts);
    // A read may stop in mid-line, so only whole lines are taken and the rest is kept: "status 20"
    // followed by "0" and a line end is taken once, as "status 200".
    for (std::size_t end; (end = facts.find('\n')) != std::string::npos; facts.erase(0, end + 1)) {
      shown |= facts.starts_with("progress ");
      TakeFact(facts.substr(0, end), result, observer, answered);
    }
    // After a timeout or an interrupted poll nothing was read, and the observer gets its turn
    // here.
    if (ready <= 0) observer.AfterWait();
  }
  // A helper that died in mid-line leaves words without a line end; they still count.
  if (!facts.empty()) TakeFact(facts, result, observer, answered);
}

// Without the kill, waitpid would last as long as the helper does. The pid cannot pass to another
// process before waitpid has collected it. The exit status is ignored, as the facts decide the
// result.
void Reap(Helper& helper, bool kill_it) {
  if (kill_it) ::kill(helper.pid, SIGKILL);
  int status;
  while (::waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(helper.body);
  ::close(helper.facts);
}

}  // namespace

run::DownloadResult FetchProcess::Fetch(const run::DownloadRequest& request,
                                        run::DownloadObserver& observer) {
  run::DownloadResult result;
  Helper helper;
  if (helper_.empty() || !StartHelper(helper_, request, stall_seconds_, helper)) {
    result.failure = run::DownloadFailure::kOther;
    result.detail = "its helper solvarra-fetch, installed beside the program, cannot be started";
    return result;
  }
  bool answered = false;
  try {
    ReadHelper(helper, result, observer, answered);
  } catch (...) {
    Reap(helper, true);
    throw;
  }
  Reap(helper, false);
  // Neither a status nor a failure line came. Any other words the helper left in detail are kept,
  // as they may tell why.
  if (!answered) {
    result.failure = run::DownloadFailure::kOther;
    if (result.detail.empty()) result.detail = "its helper solvarra-fetch ended without an answer";
  }
  return result;
}

std::string FindFetchHelper() {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the length.
  ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  std::string folder(self, static_cast<std::size_t>(length));
  // Keeps the last slash: "/usr/bin/solvarra" becomes "/usr/bin/", to which both candidates are
  // appended.
  folder.erase(folder.rfind('/') + 1);
  for (const std::string& candidate :
       {folder + "solvarra-fetch", folder + "../libexec/solvarra/solvarra-fetch"}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace solvarra::platform
