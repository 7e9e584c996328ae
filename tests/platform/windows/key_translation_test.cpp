/*
 * Feeds made-up console key records to TranslateKeyEvent and compares the bytes it queues with
 * literal values or with what the POSIX KeyDecoder makes of the matching xterm sequence. Press
 * builds a record, Keys runs one record into a fresh queue, and Decoded runs a byte string through
 * a fresh decoder, so no state passes from one case to the next and no console is needed. The
 * first test ties the two platforms together; the others fix the CP437 conversion, repeats,
 * releases and keys that give nothing.
 */
#include "platform/windows/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace solvarra::platform {
namespace {

constexpr DWORD kShift = SHIFT_PRESSED;
// The console has separate bits for the left and right Ctrl and Alt; these cases set the left
// ones.
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

KEY_EVENT_RECORD Press(WORD virtual_key, wchar_t character = 0, DWORD state = 0, WORD repeats = 1) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = TRUE;
  event.wRepeatCount = repeats;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = character;
  event.dwControlKeyState = state;
  return event;
}

std::vector<int> Keys(const KEY_EVENT_RECORD& event) {
  std::deque<std::uint8_t> keys;
  TranslateKeyEvent(event, keys);
  return {keys.begin(), keys.end()};
}

std::vector<int> Decoded(const std::string& bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Add(static_cast<std::uint8_t>(c));
  // An Esc may stand alone or begin a sequence such as Up's, which the bytes so far cannot tell;
  // the timeout settles it before the keys are taken.
  decoder.Timeout();
  std::vector<int> keys;
  while (auto key = decoder.TakeKey()) keys.push_back(*key);
  return keys;
}

// Each key as the console reports it and as xterm sends it to a POSIX
// terminal: both must give the program the same bytes.
TEST(WindowsKeyTranslationTest, KeysGiveWhatThePosixDecoderGivesForThem) {
  struct Case {
    const char* what;
    KEY_EVENT_RECORD event;
    // A std::string, since Ctrl-Space and Ctrl-@ send one NUL byte, which a plain literal would
    // turn into an empty string.
    std::string xterm;
  };
  // xterm writes modifiers as 1 plus Shift 1, Alt 2 and Ctrl 4: Ctrl-Up has 1 + 4 = 5, Alt-F5 has
  // 1 + 2 = 3. Backspace's codes are crossed between the two sides: \b against 0x7F, and with Ctrl
  // 0x7F against \b.
  const std::vector<Case> cases = {
      {"letter", Press('A', L'a'), "a"},
      {"Enter", Press(VK_RETURN, L'\r'), "\r"},
      {"Backspace", Press(VK_BACK, L'\b'), "\x7f"},
      {"Ctrl-Backspace", Press(VK_BACK, 0x7F, kCtrl), "\x08"},
      {"Esc", Press(VK_ESCAPE, 0x1B), "\x1b"},
      {"Ctrl-A", Press('A', 1, kCtrl), "\x01"},
      {"Ctrl-S", Press('S', 19, kCtrl), "\x13"},
      {"Up", Press(VK_UP), "\x1b[A"},
      {"Down", Press(VK_DOWN), "\x1b[B"},
      {"Right", Press(VK_RIGHT), "\x1b[C"},
      {"Left", Press(VK_LEFT), "\x1b[D"},
      {"Home", Press(VK_HOME), "\x1b[H"},
      {"End", Press(VK_END), "\x1b[F"},
      {"PgUp", Press(VK_PRIOR), "\x1b[5~"},
      {"PgDn", Press(VK_NEXT), "\x1b[6~"},
      {"Ins", Press(VK_INSERT), "\x1b[2~"},
      {"Del", Press(VK_DELETE), "\x1b[3~"},
      {"keypad 5", Press(VK_CLEAR), "\x1b[E"},
      {"F1", Press(VK_F1), "\x1bOP"},
      {"F4", Press(VK_F4), "\x1bOS"},
      {"F5", Press(VK_F5), "\x1b[15~"},
      {"F10", Press(VK_F10), "\x1b[21~"},
      {"F11", Press(VK_F11), "\x1b[23~"},
      {"F12", Press(VK_F12), "\x1b[24~"},
      {"Ctrl-Up", Press(VK_UP, 0, kCtrl), "\x1b[1;5A"},
      {"Shift-Del", Press(VK_DELETE, 0, kShift), "\x1b[3;2~"},
      {"Alt-F5", Press(VK_F5, 0, kAlt), "\x1b[15;3~"},
      {"Shift-F1", Press(VK_F1, 0, kShift), "\x1b[1;2P"},
      {"Shift-Tab", Press(VK_TAB, L'\t', kShift), "\x1b[Z"},
      {"Ctrl-Space", Press(VK_SPACE, L' ', kCtrl), std::string(1, '\0')},
      {"Ctrl-@", Press('2', 0, kCtrl | kShift), std::string(1, '\0')},
      {"Tab", Press(VK_TAB, L'\t'), "\t"},
      {"Alt-x", Press('X', L'x', kAlt), "\x1bx"},
      {"Alt-Shift-K", Press('K', L'K', kAlt | kShift), "\x1bK"},
      // Wine's console gives these keys without their character.
      {"Esc without a character", Press(VK_ESCAPE), "\x1b"},
      {"Enter without a character", Press(VK_RETURN), "\r"},
      {"Shift-Tab without a character", Press(VK_TAB, 0, kShift), "\x1b[Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.event), Decoded(c.xterm)) << c.what;
}

TEST(WindowsKeyTranslationTest, CharactersComeInCp437) {
  EXPECT_EQ(Keys(Press(0, L'\u00C4')), std::vector<int>{0x8E});  // Ä
  // AltGr (Ctrl and Alt) types a character of its own: no Esc before it.
  EXPECT_EQ(Keys(Press('Q', L'@', kCtrl | kAlt)), std::vector<int>{'@'});
  EXPECT_EQ(Keys(Press(0, L'\u00E9')), std::vector<int>{0x82});  // é
  // No key at all, unlike the '?' that Cp437Text puts into a name: a replacement here would count
  // as typed input.
  EXPECT_EQ(Keys(Press(0, L'\u20AC')), std::vector<int>{});      // € is not in CP437
}

TEST(WindowsKeyTranslationTest, RepeatsReleasesAndKeysWithoutCodes) {
  EXPECT_EQ(Keys(Press('X', L'x', 0, 3)), (std::vector<int>{'x', 'x', 'x'}));
  // The count repeats the whole pair, 0 and then 80 for Down, so that a 0 is never parted from its
  // second byte.
  EXPECT_EQ(Keys(Press(VK_DOWN, 0, 0, 2)), (std::vector<int>{0, 80, 0, 80}));
  KEY_EVENT_RECORD release = Press('A', L'a');
  release.bKeyDown = FALSE;
  EXPECT_EQ(Keys(release), std::vector<int>{});
  // Alt and keypad digits type a character with Alt's release.
  KEY_EVENT_RECORD alt_release = Press(VK_MENU, L'\u00E9');
  alt_release.bKeyDown = FALSE;
  EXPECT_EQ(Keys(alt_release), std::vector<int>{0x82});
  EXPECT_EQ(Keys(Press(VK_SHIFT, 0, kShift)), std::vector<int>{});  // a modifier alone
  EXPECT_EQ(Keys(Press(0, 0)), std::vector<int>{});  // a key the console has no codes for
}

}  // namespace
}  // namespace solvarra::platform
