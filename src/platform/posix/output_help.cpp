/*
 * Returns fixed help wording for this platform as views of string literals, so the text outlives
 * the call and callers free nothing; both end in a newline.
 */
#include "platform/platform.h"

namespace solvarra::platform {

std::string_view OutputReplaceHelp() {
  return R"(The new file replaces OUTPUT only when the run has written it whole, and stays
the same file: its owner, permissions, ACL and other names are kept. At every
other end an earlier file of that name is kept as it was. OUTPUT may not be
the INPUT, nor the QTH file; naming OLD as OUTPUT updates it in place.
)";
}

std::string_view SignalStatusHelp() { return "  128+n  signal n\n"; }

}  // namespace solvarra::platform
