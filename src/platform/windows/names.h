// Names and texts between the program and Windows. The program's names are
// the bytes the screen shows, characters of the PC's code page 437: a name
// typed at a prompt is the CP437 characters echoed, and the header shows a
// name through the same table. Windows names its files in UTF-16, and so
// gives its command line and its messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvarra::platform {

// The UTF-16 name of the CP437 bytes `name`: 32-126 stand for themselves,
// 128-255 for the letters and symbols the PC shows for them; control bytes
// (which no typed name holds) stay as they are, so that Windows refuses them.
std::wstring WideName(std::string_view name);

// The CP437 bytes of a UTF-16 text; a character the code page lacks becomes
// '?', which no file name holds, so that such a name never opens another
// file. A pair of surrogates is one character.
std::string Cp437Text(std::wstring_view text);

// The CP437 text `text` in the code page `code_page` (CP_UTF8 for UTF-8); a
// character that code page lacks becomes the code page's default one.
std::string InCodePage(std::string_view text, unsigned code_page);

// The CP437 byte of a character typed at the keyboard: printable ASCII as it
// is, the others through the table. Nothing for a character the code page
// lacks, and for the pictures that stand for control codes: a key's control
// codes come as such (Ctrl-A is 1), never from a picture.
std::optional<std::uint8_t> Cp437Key(char16_t character);

// The name of the named pipe that `path` leads to, in the form the pipe
// calls take (\\.\pipe\NAME, \\SERVER\pipe\NAME), or nothing when it
// names no pipe. \\?\pipe\NAME and either slash name one too. Told from
// the name alone: every open of a pipe is a connection its server sees.
std::optional<std::wstring> PipeName(std::wstring_view path);

// The words of a command line as the C runtime splits them: blanks separate
// words outside double quotes; 2n backslashes before a quote are n
// backslashes and the quote opens or closes a quoted part, 2n+1 are n and a
// literal quote; "" inside a quoted part is a literal quote; other
// backslashes stand for themselves. The first word, the program's name, ends
// at the first blank outside quotes and takes backslashes as they stand.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace solvarra::platform
