#include "platform/windows/key_translation.h"

#include <optional>

#include "console/control_keys.h"
#include "platform/windows/names.h"

namespace solvarra::platform {

namespace {

using namespace console::scan_codes;

// The keys without a character, by virtual-key code: the system's own scan
// codes are the keyboard's, which differ from the PC's for F11 and F12 (87
// and 88 there), so the PC's are taken from the key.
struct ExtendedKey {
  WORD virtual_key;
  std::uint8_t scan_code;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {VK_UP, kScanUp},
    {VK_DOWN, kScanDown},
    {VK_LEFT, kScanLeft},
    {VK_RIGHT, kScanRight},
    {VK_HOME, kScanHome},
    {VK_END, kScanEnd},
    {VK_PRIOR, kScanPageUp},
    {VK_NEXT, kScanPageDown},
    {VK_INSERT, kScanInsert},
    {VK_DELETE, kScanDelete},
    {VK_CLEAR, kScanKeypadCentre},  // keypad 5 with NumLock off
    {VK_F1, kScanF1},
    {VK_F2, kScanF1 + 1},
    {VK_F3, kScanF1 + 2},
    {VK_F4, kScanF1 + 3},
    {VK_F5, kScanF1 + 4},
    {VK_F6, kScanF1 + 5},
    {VK_F7, kScanF1 + 6},
    {VK_F8, kScanF1 + 7},
    {VK_F9, kScanF1 + 8},
    {VK_F10, kScanF1 + 9},
    {VK_F11, kScanF11},
    {VK_F12, kScanF12},
};

std::optional<std::uint8_t> ExtendedScanCode(WORD virtual_key) {
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.virtual_key == virtual_key) return key.scan_code;
  }
  return std::nullopt;
}

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// Keys whose character Wine's console leaves out (Esc comes with none).
struct ControlKey {
  WORD virtual_key;
  char16_t character;
};
constexpr ControlKey kControlKeys[] = {
    {VK_ESCAPE, console::kEscape},
    {VK_RETURN, console::kEnter},
    {VK_BACK, console::kBackspace},
    {VK_TAB, '\t'},
};

char16_t CharacterOf(const KEY_EVENT_RECORD& event) {
  auto character = static_cast<char16_t>(event.uChar.UnicodeChar);
  if (character != 0) return character;
  for (const ControlKey& key : kControlKeys) {
    if (key.virtual_key == event.wVirtualKeyCode) return key.character;
  }
  return 0;
}

// Alt held with a character, and not as AltGr (which the system reports as
// Ctrl and Alt and which types a character of its own): the POSIX decoder
// reads such a key from a terminal as Esc and the character.
bool IsAltCharacter(const KEY_EVENT_RECORD& event) {
  return (event.dwControlKeyState & kAlt) && !(event.dwControlKeyState & kCtrl) && event.bKeyDown;
}

// The key bytes of one press, or none: a key the program has no code for
// (a modifier alone, a character outside CP437) is dropped whole.
void AppendPress(const KEY_EVENT_RECORD& event, std::deque<std::uint8_t>& keys) {
  char16_t character = CharacterOf(event);
  if (character == 0) {
    std::optional<std::uint8_t> scan = ExtendedScanCode(event.wVirtualKeyCode);
    // Ctrl-@ and Ctrl-Space type a zero character on the PC.
    bool ctrl_at = (event.dwControlKeyState & kCtrl) &&
                   (event.wVirtualKeyCode == VK_SPACE || event.wVirtualKeyCode == '2');
    if (ctrl_at) scan = kScanCtrlAt;
    if (!scan) return;
    keys.push_back(console::kExtendedKey);
    keys.push_back(*scan);
    return;
  }
  if (character == '\t' && (event.dwControlKeyState & kShift)) {
    keys.push_back(console::kExtendedKey);
    keys.push_back(kScanBackTab);
    return;
  }
  // Ctrl-Backspace types DEL; the PC's Backspace is 8.
  if (character == console::kDelete) character = console::kBackspace;
  if (character == ' ' && (event.dwControlKeyState & kCtrl)) {
    keys.push_back(console::kExtendedKey);
    keys.push_back(kScanCtrlAt);
    return;
  }
  std::optional<std::uint8_t> byte = Cp437Key(character);
  if (!byte) return;
  if (IsAltCharacter(event)) keys.push_back(console::kEscape);
  keys.push_back(*byte);
}

}  // namespace

void TranslateKeyEvent(const KEY_EVENT_RECORD& event, std::deque<std::uint8_t>& keys) {
  if (!event.bKeyDown) {
    // A character typed as Alt and keypad digits comes with Alt's release.
    if (event.wVirtualKeyCode == VK_MENU && event.uChar.UnicodeChar != 0) {
      AppendPress(event, keys);
    }
    return;
  }
  WORD repeats = event.wRepeatCount == 0 ? 1 : event.wRepeatCount;
  for (WORD i = 0; i < repeats; ++i) AppendPress(event, keys);
}

}  // namespace solvarra::platform
