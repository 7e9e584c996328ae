#include "readers/omm/omm_xml_names.h"

#include <cstring>

#include "readers/omm/omm_document_text.h"

namespace solvarra::readers {

OmmXmlName ClassifyOmmXmlName(std::string_view name) {
  OmmXmlName kind;
  kind.field = OmmFieldNamed(name);
  kind.is_omm = name == "omm";
  kind.is_root = kind.is_omm || name == "ndm";
  kind.too_long = name.size() > kLongestOmmToken;
  return kind;
}

std::size_t OmmXmlNameMemo::SlotOf(const char* name) {
  // The address's low bits are the same for every name of an aligned
  // allocation and its high bits for every name of one block: a
  // multiplication mixes them all into the top bits.
  auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name));
  return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> 57) % kSlots;
}

OmmXmlName OmmXmlNameMemo::Of(const char* name) {
  std::size_t slot = SlotOf(name);
  while (entries_[slot].name != nullptr) {
    if (entries_[slot].name == name) return entries_[slot].kind;
    slot = (slot + 1) % kSlots;
  }
  OmmXmlName kind = ClassifyOmmXmlName(std::string_view(name, std::strlen(name)));
  if (held_ < kRemembered) {
    entries_[slot] = Entry{name, kind};
    ++held_;
  }
  return kind;
}

}  // namespace solvarra::readers
