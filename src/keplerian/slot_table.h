// The old Keplerian file in memory: 14 slots of 17 lines each, as loaded and
// never changed, and one flag per slot that marks the slots refreshed in this
// run.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace solvarra::keplerian {

inline constexpr int kSlotsPerFile = 14;
inline constexpr int kLinesPerRecord = 17;
inline constexpr int kCatalogKeyLength = 5;

// A catalog number as one word, equal to a slot's CatalogKeyWord exactly when
// the number equals the key: same length, same bytes. A number longer than
// any key gets a word that no key has.
inline std::uint64_t CatalogWord(const text::ShortString& catalog_number) {
  if (catalog_number.size() > kCatalogKeyLength) return ~std::uint64_t{0};
  return catalog_number.PrefixWord(catalog_number.size());
}

// The lines of the 14 slots: SlotLines[slot - 1][line - 1].
using SlotLines = std::array<std::array<text::ShortString, kLinesPerRecord>, kSlotsPerFile>;

class SlotTable {
 public:
  // Fourteen empty slots.
  SlotTable() : SlotTable(SlotLines{}) {}
  // The slots of an old file as loaded, trailing blanks removed, none of
  // them refreshed. The lines never change afterwards, so their catalog keys
  // are indexed here once.
  explicit SlotTable(const SlotLines& lines) : lines_(lines) { IndexCatalogKeys(); }

  // Line `line` (1-17) of slot `slot` (1-14).
  const text::ShortString& Line(int line, int slot) const { return lines_[slot - 1][line - 1]; }
  // The catalog key (the first 5 characters of line 2, the whole line when
  // shorter) as the matching compares it: see CatalogWord.
  std::uint64_t CatalogKeyWord(int slot) const { return catalog_key_words_[slot - 1]; }
  // False when no slot's key word is `catalog_word`; true when one may be.
  // Nearly every set of a large input matches no slot, and most of them are
  // told apart by this one test instead of 14 comparisons.
  bool MayMatchSomeSlot(std::uint64_t catalog_word) const {
    return (catalog_key_bits_ & KeyBit(catalog_word)) != 0;
  }
  // True for a slot whose name line is a lone ".": it is never carried forward.
  bool IsFillerSlot(int slot) const { return Line(1, slot) == "."; }

  // Whether an element set of this run has refreshed the slot.
  bool IsRefreshed(int slot) const { return refreshed_.test(static_cast<std::size_t>(slot - 1)); }
  void MarkRefreshed(int slot) { refreshed_.set(static_cast<std::size_t>(slot - 1)); }

 private:
  void IndexCatalogKeys() {
    for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
      const text::ShortString& line = Line(2, slot);
      std::size_t length = line.size() < kCatalogKeyLength ? line.size() : kCatalogKeyLength;
      catalog_key_words_[slot - 1] = line.PrefixWord(length);
      catalog_key_bits_ |= KeyBit(catalog_key_words_[slot - 1]);
    }
  }
  // One of 64 bits, picked by the top bits of a multiplicative hash of the word.
  static std::uint64_t KeyBit(std::uint64_t word) {
    return std::uint64_t{1} << ((word * 0x9E3779B97F4A7C15u) >> 58);
  }

  SlotLines lines_;
  std::bitset<kSlotsPerFile> refreshed_;
  std::array<std::uint64_t, kSlotsPerFile> catalog_key_words_{};
  std::uint64_t catalog_key_bits_ = 0;  // every key word's KeyBit
};

}  // namespace solvarra::keplerian
