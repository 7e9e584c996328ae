// What an element's name stands for in an OMM document, and the memo the
// XML reader keeps of it: the parser keeps every name it meets once, in its
// dictionary, so one name always comes at one address, and each distinct
// address need be looked at only once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "readers/omm/omm_set.h"

namespace solvarra::readers {

struct OmmXmlName {
  std::optional<OmmField> field;  // the field whose value the element holds
  bool is_omm = false;            // <omm>, a message
  bool is_root = false;           // <ndm> or <omm>, what a document may be
  bool too_long = false;          // longer than the longest token

  bool operator==(const OmmXmlName&) const = default;
};

// What `name` stands for, looked at byte by byte.
OmmXmlName ClassifyOmmXmlName(std::string_view name);

// ClassifyOmmXmlName of names whose text never changes at their address
// while the memo is in use, each address looked at once: the first
// kRemembered distinct addresses are remembered, any more are looked at
// each time they come.
class OmmXmlNameMemo {
 public:
  static constexpr std::size_t kRemembered = 64;

  OmmXmlName Of(const char* name);

 private:
  static constexpr std::size_t kSlots = 2 * kRemembered;  // half full at most: short probes

  struct Entry {
    const char* name = nullptr;
    OmmXmlName kind;
  };
  static std::size_t SlotOf(const char* name);

  std::array<Entry, kSlots> entries_{};
  std::size_t held_ = 0;
};

}  // namespace solvarra::readers
