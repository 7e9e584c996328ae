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

// Scan codes of the keys without a character code, as a PC keyboard gives
// them; each terminal adapter turns its own keys into these, with
// `using namespace console::scan_codes`.
inline namespace scan_codes {
inline constexpr std::uint8_t kScanCtrlAt = 3;    // Ctrl-@ (Ctrl-Space)
inline constexpr std::uint8_t kScanBackTab = 15;  // Shift-Tab
inline constexpr std::uint8_t kScanF1 = 59;       // F1-F10 are 59-68
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanKeypadCentre = 76;  // keypad 5 with NumLock off
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
}  // namespace scan_codes

}  // namespace solvarra::console
