// The name of the new file while it is written: `.NAME.XXXXXX` beside the
// output, hidden, NAME the output's own name cut so that the whole fits one
// directory entry, XXXXXX six characters drawn at random from letters and
// digits. A name taken already is drawn again, so many times at most. Both
// systems name their temporary files so, in their own characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace solvarra::text {

inline constexpr int kTemporaryNameAttempts = 100;
inline constexpr std::size_t kTemporaryNameRandomCharacters = 6;
inline constexpr std::string_view kTemporaryNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `.NAME.` for the output named `base` (no directory), in an entry of at most
// `most_characters`: the random characters follow it.
template <typename Char>
std::basic_string<Char> TemporaryNamePrefix(std::basic_string_view<Char> base,
                                            std::size_t most_characters) {
  // The two dots and the random characters are what the name adds.
  constexpr std::size_t kAdded = 2 + kTemporaryNameRandomCharacters;
  std::basic_string<Char> prefix(1, Char('.'));
  prefix += base.substr(0, most_characters - kAdded);
  prefix += Char('.');
  return prefix;
}

// Appends the random characters, each drawn by one call of `random`.
template <typename Char, typename Random>
void AppendTemporaryNameCharacters(std::basic_string<Char>& name, Random& random) {
  for (std::size_t i = 0; i < kTemporaryNameRandomCharacters; ++i) {
    name += Char(kTemporaryNameLetters[random() % kTemporaryNameLetters.size()]);
  }
}

}  // namespace solvarra::text
