#include "platform/platform.h"

namespace solvarra::platform {

// The replace keeps the replaced file's attributes and ACL, but the file is
// a new one: there is no writing over in place here.
std::string_view OutputReplaceHelp() {
  return R"(The new file replaces OUTPUT only when the run has written it whole, and takes
the attributes and ACL of the file it replaces, but not its owner; other names
(hard links) of that file keep the old satellites. A symbolic link stays a
link. A read-only OUTPUT, or one another program holds open, ends the run
before any question. At every other end an earlier file of that name is kept
as it was. OUTPUT may not be the INPUT, nor the QTH file; naming OLD as OUTPUT
updates it in place.
)";
}

std::string_view SignalStatusHelp() {
  return R"(  130  Ctrl-Break
  143  the console window closed, logoff or shutdown
)";
}

}  // namespace solvarra::platform
