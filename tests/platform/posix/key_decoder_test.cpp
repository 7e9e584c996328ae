/*
 * Checks how raw terminal bytes become PC key codes, where a plain key is one byte and a special
 * key is 0 followed by its scan code. Bytes enter a KeyDecoder one at a time through Add, and
 * finished keys wait in order until TakeKey fetches them. An escape sequence stays open between
 * calls until its final byte, a byte that breaks it off, Timeout or Clear ends it.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvarra::platform {
namespace {

// Feeds `bytes`, then a timeout when asked, and collects the keys that came out.
std::vector<int> Decode(const std::string& bytes, bool then_timeout = true) {
  KeyDecoder decoder;
  // The cast keeps high bytes positive: 0xE9 arrives as 233 even where char is signed.
  for (char c : bytes) decoder.Add(static_cast<std::uint8_t>(c));
  // Settles whatever is still open: a lone Esc comes out as 27, a sequence that has already begun
  // is dropped.
  if (then_timeout) decoder.Timeout();
  std::vector<int> keys;
  while (auto key = decoder.TakeKey()) keys.push_back(*key);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoderTest, PlainKeysArriveAsTheirBytes) {
  // Byte 0 cannot stand for itself, since 0 announces a scan code, so Ctrl-@ comes out as the pair
  // 0, 3. Its input is built by length because a literal would end at the zero.
  const Case cases[] = {
      {"letters", "aZ9", {'a', 'Z', '9'}},
      {"high bytes pass whole", "\xe9\x82", {0xE9, 0x82}},
      {"Enter", "\r", {13}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as Ctrl-H", "\x08", {8}},
      {"Ctrl-Z, Ctrl-\\, Ctrl-S, Ctrl-A", "\x1a\x1c\x13\x01", {26, 28, 19, 1}},
      {"Ctrl-@ is a key without a character", std::string(1, '\0'), {0, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoderTest, EscapeSequencesBecomeScanCodes) {
  // Modifiers are read and ignored, so Ctrl-Up gives the same 0, 72 as Up. The numbers have holes:
  // 15 is F5 but 17 is F6. Scan codes jump too, from 68 for F10 to 133 for F11.
  const Case cases[] = {
      {"Up", "\x1b[A", {0, 72}},
      {"Down", "\x1b[B", {0, 80}},
      {"Right", "\x1b[C", {0, 77}},
      {"Left", "\x1b[D", {0, 75}},
      {"Up in application mode", "\x1bOA", {0, 72}},
      {"Ctrl-Up, xterm modifier", "\x1b[1;5A", {0, 72}},
      {"Shift-Up, rxvt", "\x1b[a", {0, 72}},
      {"Ctrl-Left, rxvt", "\x1bOd", {0, 75}},
      {"Home, xterm", "\x1b[H", {0, 71}},
      {"Home, SS3", "\x1bOH", {0, 71}},
      {"Home, VT220", "\x1b[1~", {0, 71}},
      {"Home, rxvt", "\x1b[7~", {0, 71}},
      {"End, xterm", "\x1b[F", {0, 79}},
      {"End, SS3", "\x1bOF", {0, 79}},
      {"End, VT220", "\x1b[4~", {0, 79}},
      {"End, rxvt", "\x1b[8~", {0, 79}},
      {"Ins", "\x1b[2~", {0, 82}},
      {"Del", "\x1b[3~", {0, 83}},
      {"Ctrl-Del, xterm modifier", "\x1b[3;5~", {0, 83}},
      {"Shift-Del, rxvt", "\x1b[3$", {0, 83}},
      {"Ctrl-PgUp, rxvt", "\x1b[5^", {0, 73}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"F1, SS3", "\x1bOP", {0, 59}},
      {"F4, SS3", "\x1bOS", {0, 62}},
      {"Shift-F1, xterm", "\x1b[1;2P", {0, 59}},
      {"F1, old xterm", "\x1b[11~", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F11", "\x1b[23~", {0, 133}},
      {"F12", "\x1b[24~", {0, 134}},
      {"F1, linux console", "\x1b[[A", {0, 59}},
      {"F5, linux console", "\x1b[[E", {0, 63}},
      {"keypad Enter in application mode", "\x1bOM", {13}},
      {"keypad 7 in application mode", "\x1bOw", {'7'}},
  };
  // No timeout here: each sequence must yield its key at its final byte, with no wait.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, false), c.keys) << c.name;
}

TEST(KeyDecoderTest, LoneEscapeNeedsTheTimeout) {
  KeyDecoder decoder;
  decoder.Add(27);
  // A 27 may be the Esc key or the start of a sequence, so it is held back until more bytes or the
  // timeout decide.
  EXPECT_TRUE(decoder.AwaitingMore());
  EXPECT_FALSE(decoder.TakeKey());
  decoder.Timeout();
  EXPECT_FALSE(decoder.AwaitingMore());
  EXPECT_EQ(decoder.TakeKey(), std::optional<std::uint8_t>(27));
  EXPECT_FALSE(decoder.TakeKey());
}

TEST(KeyDecoderTest, EscapeBeforeOtherKeysCountsAsItsOwnKey) {
  // When the byte after Esc cannot continue a sequence, 27 is given out and that byte is taken
  // afresh. In "Esc Esc" the second one waits in its turn until the timeout releases it.
  const Case cases[] = {
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Esc then Up", "\x1b\x1b[A", {27, 0, 72}},
      {"Alt-x as meta prefix", "\x1bx", {27, 'x'}},
      {"Esc then Enter", "\x1b\r", {27, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoderTest, UnknownAndBrokenSequencesAreDroppedWhole) {
  // The x or q behind a sequence shows where decoding resumes; a byte leaking out of the sequence
  // would appear before it. A control key inside a sequence drops what came so far and still
  // counts itself, so ESC [ 1 CR gives just 13.
  const Case cases[] = {
      {"unknown numbered key", "\x1b[99~x", {'x'}},
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
      {"mouse report", "\x1b[<0;10;5Mq", {'q'}},
      {"device reply", "\x1b[?1;2cq", {'q'}},
      {"unknown final letter", "\x1b[1;5Xq", {'q'}},
      {"unknown linux console key", "\x1b[[Zq", {'q'}},
      {"runaway parameters", "\x1b[" + std::string(40, '1') + "Aq", {'q'}},
      {"cut short by the timeout", "\x1b[1;", {}},
      {"SS3 cut short", "\x1bO", {}},
      {"broken off by a control key", "\x1b[1\r", {13}},
      {"broken off by Backspace", "\x1b[\x7f", {8}},
      {"broken off by a new sequence", "\x1b[2\x1b[B", {0, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoderTest, KeysAroundSequencesKeepTheirOrder) {
  // The capital B ends the Down sequence, so the b right behind it is a typed letter.
  EXPECT_EQ(Decode("a\x1b[Bb\x1bOQ\r"), (std::vector<int>{'a', 0, 80, 'b', 0, 60, 13}));
}

TEST(KeyDecoderTest, ClearDropsQueuedKeysAndAnUnfinishedSequence) {
  KeyDecoder decoder;
  // Leaves both kinds of state behind: two finished keys in the queue and a sequence open after
  // its first digit.
  for (char c : std::string("ab\x1b[1")) decoder.Add(static_cast<std::uint8_t>(c));
  decoder.Clear();
  EXPECT_FALSE(decoder.AwaitingMore());
  EXPECT_FALSE(decoder.TakeKey());
  decoder.Add('A');  // no longer the end of the cleared sequence
  EXPECT_EQ(decoder.TakeKey(), std::optional<std::uint8_t>('A'));
}

}  // namespace
}  // namespace solvarra::platform
