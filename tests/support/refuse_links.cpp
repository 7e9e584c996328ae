// refuse_links EMPTY_PATH_ERROR FOLLOW_ERROR PROGRAM ARGS...: runs the program
// with its linkat calls refused by a seccomp filter, as a sandbox or a system
// call wrapper may refuse them: a call with AT_EMPTY_PATH fails with the
// first error number, one with AT_SYMLINK_FOLLOW with the second (0 lets
// such calls pass). strace can fail the one call or the other, but not the
// two with errors of their own.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "refuse_links knows no other architecture"
#endif

namespace {

constexpr unsigned kAllow = SECCOMP_RET_ALLOW;

unsigned Refusal(int error) {
  return error == 0 ? kAllow
                    : SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: refuse_links EMPTY_PATH_ERROR FOLLOW_ERROR PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kAllow),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kAllow),
      // The flags, linkat's fifth argument: its low word on these machines.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 4 * sizeof(__u64)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, Refusal(std::atoi(argv[1]))),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_SYMLINK_FOLLOW, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, Refusal(std::atoi(argv[2]))),
      BPF_STMT(BPF_RET | BPF_K, kAllow),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::perror("refuse_links: seccomp");
    return 2;
  }
  ::execvp(argv[3], argv + 3);
  std::perror("refuse_links: exec");
  return 127;
}
