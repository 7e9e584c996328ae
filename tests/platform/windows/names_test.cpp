/*
 * Checks the conversions between CP437 bytes and Windows' wide strings, for file names, keys and
 * output text, and the parsing of pipe names and command lines. The functions are called with
 * plain values and compared with tables, so no file, pipe or console is touched.
 */
#include "platform/windows/names.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace solvarra::platform {
namespace {

TEST(WindowsNamesTest, NamesGoThroughTheCp437TableBothWays) {
  struct Case {
    std::string cp437;
    std::wstring wide;
  };
  const std::vector<Case> cases = {
      {"KEPC.DAT", L"KEPC.DAT"},
      {"C:\\Tracking\\kepc.new", L"C:\\Tracking\\kepc.new"},
      {"\x8E\x99\x9A.dat", L"\u00C4\u00D6\u00DC.dat"},  // ÄÖÜ
      {"caf\x82", L"caf\u00E9"},                        // é
      {"\xE1\xF8\xB0", L"\u00DF\u00B0\u2591"},          // ß ° ░
      {"\xFF", L"\u00A0"},
  };
  for (const Case& c : cases) {
    // Both directions are compared with the literal, not with each other, so two matching mistakes
    // cannot hide.
    EXPECT_EQ(WideName(c.cp437), c.wide) << c.cp437;
    EXPECT_EQ(Cp437Text(c.wide), c.cp437) << c.cp437;
  }
}

TEST(WindowsNamesTest, CharactersOutsideTheCodePageBecomeAQuestionMark) {
  // A name that cannot be written in CP437 must never open another file:
  // '?' is in no file name.
  EXPECT_EQ(Cp437Text(L"\u20AC.dat"), "?.dat");  // €
  EXPECT_EQ(Cp437Text(L"\u0416"), "?");          // Cyrillic Zhe
  // Outside the Basic Multilingual Plane a character is a surrogate pair in UTF-16; the pair must
  // give one question mark, not two.
  EXPECT_EQ(Cp437Text(L"a\U0001F600b"), "a?b");  // one character, two units
  // The pictures the PC shows for control codes stand for no name's byte.
  EXPECT_EQ(Cp437Text(L"\u263A"), "?");
}

TEST(WindowsNamesTest, KeysGiveTheirCp437ByteAndControlCodesAsThemselves) {
  struct Case {
    char16_t character;
    // Empty where CP437 has no byte for the character: a key is dropped, while a name would get a
    // question mark.
    std::optional<std::uint8_t> byte;
  };
  for (const Case& c : {Case{u'a', 'a'}, Case{u'\r', 13}, Case{u'\x01', 1}, Case{u'\u00C4', 0x8E},
                        Case{u'\u00E9', 0x82}, Case{u'\u2554', 0xC9}, Case{u'\u20AC', std::nullopt},
                        Case{u'\u263A', std::nullopt}}) {
    EXPECT_EQ(Cp437Key(c.character), c.byte) << static_cast<int>(c.character);
  }
}

TEST(WindowsNamesTest, TextGoesIntoTheCodePageAskedFor) {
  std::string text = "\x8E at \x82\n";  // Ä and é in CP437
  EXPECT_EQ(InCodePage(text, CP_UTF8), "\xC3\x84 at \xC3\xA9\n");
  // The text is CP437 already, so this page returns it unchanged; in 1252 the byte 8E becomes C4.
  EXPECT_EQ(InCodePage(text, 437), text);
  EXPECT_EQ(InCodePage(text, 1252), "\xC4 at \xE9\n");
  EXPECT_EQ(InCodePage("", CP_UTF8), "");
}

TEST(WindowsNamesTest, APipeIsToldByItsNameAlone) {
  struct Case {
    const wchar_t* path;
    std::optional<std::wstring> pipe;
  };
  for (const Case& c : {
           Case{L"\\\\.\\pipe\\keps", L"\\\\.\\pipe\\keps"},
           Case{L"//./PIPE/keps", L"\\\\.\\pipe\\keps"},
           Case{L"\\\\?\\pipe\\a\\b", L"\\\\.\\pipe\\a\\b"},
           Case{L"\\\\server\\Pipe\\keps", L"\\\\server\\pipe\\keps"},
           Case{L"\\\\.\\pipe\\", std::nullopt},
           Case{L"\\\\.\\pipes\\keps", std::nullopt},
           Case{L"\\\\?\\C:\\pipe\\keps", std::nullopt},
           Case{L"C:\\pipe\\keps", std::nullopt},
           Case{L"pipe\\keps", std::nullopt},
           Case{L"\\\\\\pipe\\keps", std::nullopt},
       }) {
    EXPECT_EQ(PipeName(c.path), c.pipe) << Cp437Text(c.path);
  }
}

TEST(WindowsNamesTest, TheCommandLineSplitsAsTheCRuntimeSplitsIt) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> words;
  };
  // Backslashes count as escapes just before a quote: two and a quote give one backslash and close
  // the word, three and a quote give a backslash and a literal quote. Elsewhere they stay as they
  // are. An empty pair of quotes is a word, and *.txt is not expanded.
  const std::vector<Case> cases = {
      {L"solvarra.exe", {L"solvarra.exe"}},
      {L"solvarra nasa.txt KEPC.DAT  KEPC.DAT",
       {L"solvarra", L"nasa.txt", L"KEPC.DAT", L"KEPC.DAT"}},
      {L"\"C:\\Program Files\\solvarra.exe\" -u", {L"C:\\Program Files\\solvarra.exe", L"-u"}},
      {L"s \"my elements.txt\" a\"b c\"d", {L"s", L"my elements.txt", L"ab cd"}},
      {L"s C:\\dir\\ \"C:\\dir\\\\\"", {L"s", L"C:\\dir\\", L"C:\\dir\\"}},
      {L"s a\\\\\\\"b", {L"s", L"a\\\"b"}},
      {L"s \"\"", {L"s", L""}},
      {L"s\t*.txt", {L"s", L"*.txt"}},
      {L"s \u00C4\u00D6\u00DC.dat", {L"s", L"\u00C4\u00D6\u00DC.dat"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words);
}

}  // namespace
}  // namespace solvarra::platform
