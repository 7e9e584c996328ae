// What the conversion of the element sets shows while it runs. The readers,
// the slot matching and the carry-forward report through this interface and
// know nothing of the screen's areas; the console draws it (ScreenDisplay),
// and a test may listen instead.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/short_string.h"

namespace solvarra::report {

// The columns a line of ShowInvalidData or ShowDataError has where the
// conversion writes; a longer one wraps.
inline constexpr std::size_t kDataMessageWidth = 36;

class Display {
 public:
  virtual ~Display() = default;

  // An old slot's name as the old file is loaded, the next one down.
  virtual void ListOldSatellite(std::string_view name) = 0;
  // Reload: asks whether the satellite goes into the new file; true for Y.
  virtual bool AskToInclude(std::string_view name) = 0;
  // Update: a satellite of the input, whether it is taken or not. Called
  // for every set of the input, so the name comes as the reader holds it.
  virtual void ListInputSatellite(const text::ShortString& name) = 0;
  // Reload: a satellite that is not asked about, and why, in one line.
  virtual void ShowNotOffered(std::string_view line) = 0;
  // An old slot (1 to 14) that a satellite of the input refreshes.
  virtual void HighlightSlot(int slot, std::string_view name) = 0;
  // A record written from the input, the next one down the list of the new
  // file's satellites; a carried one comes after them.
  virtual void ListUpdatedSatellite(std::string_view name) = 0;
  virtual void ListCarriedSatellite(std::string_view name) = 0;
  // The free slots left in the new file.
  virtual void ShowFreeSlots(int count) = 0;
  // A failure found in the data, one line where the conversion writes: bad
  // input in red, a bad date in the colour in use there.
  virtual void ShowInvalidData(std::string_view line) = 0;
  virtual void ShowDataError(std::string_view line) = 0;
};

}  // namespace solvarra::report
