// The key codes that the console gives and acts on, as the PC keyboard sends
// them: control keys are their ASCII control characters, and a key without a
// character code comes as a zero followed by its scan code.
#pragma once

#include <cstdint>

namespace solvarra::console {

inline constexpr std::uint8_t kExtendedKey = 0;  // the next key is a scan code
inline constexpr std::uint8_t kCtrlA = 1;
inline constexpr std::uint8_t kCtrlC = 3;  // the break
inline constexpr std::uint8_t kCtrlD = 4;
inline constexpr std::uint8_t kCtrlF = 6;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlS = 19;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 127;  // what terminals send for Backspace

}  // namespace solvarra::console
