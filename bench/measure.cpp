// Runs one command and writes what it cost: CPU time (user + sys) and peak
// memory from wait4's rusage of that child alone, and the wall time from fork
// to reaping. A line of JSON goes to RESULT_FILE.
//
// Why a compiled launcher: Linux carries a process's peak memory across exec
// and starts a forked child at its parent's anonymous memory, so a child
// forked from the Python benchmark (some 10 MiB) reports at least that much,
// whatever it runs. Forked from this small process, the figure is the
// program's own. /usr/bin/time forks cleanly too but prints CPU time in
// hundredths of a second, too coarse beside `cat`'s two milliseconds.
//
// The child runs without address-space randomisation: with it, which pages
// of the shared libraries a run touches shifts from run to run and the peak
// memory wanders by some 100 KiB; without it the figure repeats to the page.
//
// Usage: measure RESULT_FILE [--output-to-null] COMMAND [ARGS...]
//   --output-to-null: the command's standard output goes to /dev/null, as
//   for `cat` run as a floor in a terminal.
#include <fcntl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int command = 2;
  bool output_to_null = argc > 3 && std::strcmp(argv[2], "--output-to-null") == 0;
  if (output_to_null) command = 3;
  if (argc <= command) {
    std::fprintf(stderr, "usage: measure RESULT_FILE [--output-to-null] COMMAND [ARGS...]\n");
    return 2;
  }
  double start = Now();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    personality(ADDR_NO_RANDOMIZE);
    if (output_to_null) {
      int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(127);
      close(null_fd);
    }
    execvp(argv[command], argv + command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  double wall = Now() - start;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "{\"cpu\": %.6f, \"wall\": %.6f, \"max_rss_kib\": %ld, \"status\": %d}\n",
               Seconds(usage.ru_utime) + Seconds(usage.ru_stime), wall, usage.ru_maxrss,
               ExitCode(status));
  return std::fclose(out) == 0 ? 0 : 2;
}
