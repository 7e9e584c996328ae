/*
 * Matches a lone help or version word exactly and hands back its text; every other list of words
 * yields nothing. It prints nothing itself and keeps no state.
 */
#include "run/information_request.h"

#include "console/areas.h"

namespace solvarra::run {

namespace {

// The raw string starts right after its parenthesis, so no blank line comes first, and it ends
// with a line break of its own. The default file names are spelled out here apart from the
// constants in file_selection.h, so a change to one needs the other.
constexpr const char* kUsage = R"(Usage: solvarra [INPUT [OUTPUT [OLD]]]

Refreshes a tracking program's Keplerian file of 14 satellites from published
element sets in the NASA two-line or the AMSAT labelled format.

  INPUT   element sets; Enter at its prompt reads them from a piped standard input
  OUTPUT  the new Keplerian file (default KEPC.NEW)
  OLD     the old Keplerian file (default KEPC.DAT)

Names that are not given are asked for, and so is the QTH file (default
qthc.dat), whose fifth line is the two-digit year that epochs count from.

Then one key answers each question:
  U  update: refresh the old satellites found in the input, keep the rest
  R  reload: answer Y or N for each satellite of the input
  Q  quit without writing anything
  N  the input is NASA two-line sets     A  it is an AMSAT bulletin
While typing a name: Backspace erases, Esc clears, Ctrl-D and Ctrl-F recall
the name typed before, Ctrl-C ends the run.

The new file replaces OUTPUT only when the run has written it whole, and stays
the same file: its owner, permissions, ACL and other names are kept. At every
other end an earlier file of that name is kept as it was. OUTPUT may not be
the INPUT, nor the QTH file; naming OLD as OUTPUT updates it in place.

Exit status: 0 done or quit, 65 bad data in a file (nothing written),
255 Ctrl-C, 128+n signal n, otherwise the error number of a file or terminal
error reported on standard error with the system's reason.
)";

}  // namespace

std::optional<std::string> InformationRequested(const std::vector<std::string>& words) {
  // This also guards words[0] below: an empty list returns here, and so do two words such as
  // "--help KEPC.DAT".
  if (words.size() != 1) return std::nullopt;
  if (words[0] == "-h" || words[0] == "--help") return kUsage;
  if (words[0] == "--version") return "solvarra " + std::string(console::kProgramVersion) + "\n";
  return std::nullopt;
}

}  // namespace solvarra::run
