// Turns the console's key events into the PC's key codes, as the POSIX key
// decoder gives them for the same keys: a key with a character gives its
// CP437 byte, a key without one (cursor, editing and function keys) a zero
// byte and its scan code. Shift, Ctrl and Alt held with such a key give the
// plain key, as the POSIX decoder reads xterm's modified keys; Shift-Tab is
// back-tab (scan code 15) and Ctrl-@ / Ctrl-Space scan code 3, and Alt with
// a character Esc and the character (as a meta-prefix terminal sends it), as
// there.
// No I/O: the events come in, the key bytes go out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

namespace solvarra::platform {

// Appends the key bytes of one key event to `keys`, once per repeat; a key
// release gives nothing, except the character that Alt and the keypad's
// digits typed, which comes with the release of Alt.
void TranslateKeyEvent(const KEY_EVENT_RECORD& event, std::deque<std::uint8_t>& keys);

}  // namespace solvarra::platform
