// foreground_job PROGRAM ARGS...: runs the program as an interactive shell
// runs a job, in a process group of its own that is the terminal's foreground
// group. A shell without job control (the one in a tmux test window) keeps
// its children in its own group, which has no parent in the session outside
// it: the kernel then drops a stop request (SIGTSTP) sent to them, where a
// job of the user's shell would stop. Started through this, the program's
// group has the shell as parent in the same session and stops as it would
// for the user. The shell still waits for it to exit, stopped or not.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: foreground_job PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  if (::setpgid(0, 0) != 0) {
    std::perror("setpgid");
    return 2;
  }
  // Taking the terminal from the background raises SIGTTOU unless ignored.
  ::signal(SIGTTOU, SIG_IGN);
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0 || ::tcsetpgrp(tty, ::getpgrp()) != 0) {
    std::perror("tcsetpgrp");
    return 2;
  }
  ::close(tty);
  ::signal(SIGTTOU, SIG_DFL);
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
