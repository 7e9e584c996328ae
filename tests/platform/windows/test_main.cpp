// The Windows tests' main: GoogleTest's, with standard output in binary mode
// so that its lines end in LF alone, as ctest reads them; or, in a child
// process a test started, the action it names (child_process.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "child_process.h"

int main(int argc, char** argv) {
  if (const char* action = std::getenv(solvarra::testing::kChildActionVariable)) {
    auto found = solvarra::testing::ChildActions().find(action);
    if (found == solvarra::testing::ChildActions().end()) return 2;
    found->second();
    return 0;
  }
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
