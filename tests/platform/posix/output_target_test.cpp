/*
 * Checks how FindOutputTarget sorts an output name into descriptor, existing file or missing file,
 * and which path it hands back, by running one table of names against links made beforehand.
 */
#include "platform/posix/output_target.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/disk_session.h"

namespace solvarra::platform {
namespace {

using Kind = OutputTarget::Kind;

TEST(OutputTargetTest, ADescriptorsNameStandsForTheDescriptorAndIsNotFollowed) {
  testing::TempDir dir;
  testing::WriteFile("real.new", "EARLIER");
  // Resolving must stop at /proc/self/fd/1: one step further lies whatever standard output is open
  // on, which changes from run to run.
  ASSERT_EQ(::symlink("/proc/self/fd/1", "to-output"), 0);
  ASSERT_EQ(::symlink("real.new", "to-file"), 0);
  // A thread's task directory shows the same descriptors as /proc/self/fd, so this spelling must
  // also yield 2.
  std::string own_task = "/proc/" + std::to_string(::getpid()) + "/task/" +
                         std::to_string(::syscall(SYS_gettid)) + "/fd/2";
  struct Case {
    std::string name;
    Kind kind;
    // It is -1 for another process's descriptor; in the file rows the -1 is never compared.
    int descriptor;  // for a descriptor of this process
    std::string path;
  };
  const Case cases[] = {
      {"/dev/stdout", Kind::kDescriptor, 1, "/proc/self/fd/1"},
      {"/dev/stderr", Kind::kDescriptor, 2, "/proc/self/fd/2"},
      {"/dev/fd/7", Kind::kDescriptor, 7, "/dev/fd/7"},
      {"/proc/self/fd/12", Kind::kDescriptor, 12, "/proc/self/fd/12"},
      {own_task, Kind::kDescriptor, 2, own_task},
      {"/proc/1/fd/1", Kind::kDescriptor, -1, "/proc/1/fd/1"},  // another process's
      {"to-output", Kind::kDescriptor, 1, "/proc/self/fd/1"},
      {"to-file", Kind::kExisting, -1, "./real.new"},
      {"KEPC.NEW", Kind::kMissing, -1, "KEPC.NEW"},
      {"7", Kind::kMissing, -1, "7"},  // a number is a name here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputTarget target = FindOutputTarget(c.name);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.path, c.path);
    if (c.kind == Kind::kDescriptor) {
      EXPECT_EQ(target.descriptor, c.descriptor);
    }
  }
}

}  // namespace
}  // namespace solvarra::platform
