// The old Keplerian file in memory: 14 slots of 17 lines each, as loaded, and
// one flag per slot that marks the slots refreshed in this run.
#pragma once

#include <array>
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

struct SlotTable {
  // Line `line` (1-17) of slot `slot` (1-14), trailing blanks removed.
  const text::ShortString& Line(int line, int slot) const { return lines[slot - 1][line - 1]; }
  text::ShortString& Line(int line, int slot) { return lines[slot - 1][line - 1]; }

  // The first 5 characters of the slot's line 2 (the whole line when shorter).
  std::string_view CatalogKey(int slot) const {
    return Line(2, slot).view().substr(0, kCatalogKeyLength);
  }
  // The catalog key as the matching compares it (see CatalogWord), as
  // IndexCatalogKeys last found it.
  std::uint64_t CatalogKeyWord(int slot) const { return catalog_key_words[slot - 1]; }
  // Takes the catalog keys from the lines 2 as they now stand. Every set of
  // the input is compared with all 14 keys, so they are made words once.
  void IndexCatalogKeys() {
    catalog_key_bits = 0;
    for (int slot = 1; slot <= kSlotsPerFile; ++slot) {
      const text::ShortString& line = Line(2, slot);
      std::size_t length = line.size() < kCatalogKeyLength ? line.size() : kCatalogKeyLength;
      catalog_key_words[slot - 1] = line.PrefixWord(length);
      catalog_key_bits |= KeyBit(catalog_key_words[slot - 1]);
    }
  }
  // False when no slot's key word is `catalog_word`; true when one may be.
  // Nearly every set of a large input matches no slot, and most of them are
  // told apart by this one test instead of 14 comparisons.
  bool MayMatchSomeSlot(std::uint64_t catalog_word) const {
    return (catalog_key_bits & KeyBit(catalog_word)) != 0;
  }
  // True for a slot whose name line is a lone ".": it is never carried forward.
  bool IsFillerSlot(int slot) const { return Line(1, slot) == "."; }

  bool IsRefreshed(int slot) const { return update_flags[slot - 1] == 'Y'; }
  void MarkRefreshed(int slot) { update_flags[slot - 1] = 'Y'; }

  std::array<std::array<text::ShortString, kLinesPerRecord>, kSlotsPerFile> lines;
  std::array<char, kSlotsPerFile> update_flags{};  // 'N' after the load, 'Y' once refreshed
  std::array<std::uint64_t, kSlotsPerFile> catalog_key_words{};
  std::uint64_t catalog_key_bits = 0;  // every key word's KeyBit

 private:
  // One of 64 bits, picked by the top bits of a multiplicative hash of the word.
  static std::uint64_t KeyBit(std::uint64_t word) {
    return std::uint64_t{1} << ((word * 0x9E3779B97F4A7C15u) >> 58);
  }
};

}  // namespace solvarra::keplerian
