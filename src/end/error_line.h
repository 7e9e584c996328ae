// The lines the program writes on standard error. A reason there may hold
// bytes of the input (a satellite's name, a file's name), and the terminal
// that shows standard error would obey them: each control byte is written in
// caret form instead, so that a reason stays one line and no escape sequence
// reaches the terminal.
#pragma once

#include <string>
#include <string_view>

namespace solvarra::end {

// `text` with each control byte in caret form: a byte below 0x20 as "^" and
// the letter 0x40 above it (ESC "^[", CR "^M", LF "^J"), DEL as "^?".
std::string CaretForm(std::string_view text);

// `text` with each C1 control in caret form, as "M-" and the caret form of
// its low bits ("M-^["): one in UTF-8 (C2 80 to C2 9F), which a terminal
// reading UTF-8 obeys as ESC and a letter, and a byte 0x80 to 0x9F outside
// any UTF-8 character, which a terminal taking 8-bit text obeys (0x9B starts
// an escape sequence). For a system whose standard error takes the input's
// bytes as they are; where those bytes are the letters of a code page (0x8E
// is "Ä" in code page 437), they stay letters.
std::string C1InCaretForm(std::string_view text);

// `line` as standard error gets it: in caret form, ended by a line break. A
// line break at its very end is the line's own end; any other is shown as
// "^J". The platform writes it (in the encoding its standard error takes).
std::string ErrorLine(std::string_view line);

}  // namespace solvarra::end
