#include "platform/posix/key_decoder.h"

#include <cstddef>

#include "console/control_keys.h"

namespace solvarra::platform {

using console::kBackspace;
using console::kDelete;
using console::kEnter;
using console::kEscape;

namespace {

using namespace console::scan_codes;

// Longer parameter strings than this belong to no key; the sequence is
// swallowed to its end and dropped.
constexpr std::size_t kMaxParameterLength = 16;

// What a recognised sequence stands for: a scan code (sent as zero, code) or
// a plain character.
struct KeyMapping {
  char final_byte;
  std::uint8_t code;
  bool is_character = false;
};

// CSI sequences ended by a letter. Parameters before the letter only carry
// modifiers (xterm sends Ctrl-Up as ESC[1;5A), so they are ignored and a
// modified key decodes as the plain one.
constexpr KeyMapping kCsiLetterKeys[] = {
    {'A', kScanUp},
    {'B', kScanDown},
    {'C', kScanRight},
    {'D', kScanLeft},
    {'H', kScanHome},
    {'F', kScanEnd},           // xterm's Home and End
    {'E', kScanKeypadCentre},  // keypad 5 with NumLock off
    {'Z', kScanBackTab},       // Shift-Tab
    // xterm sends F1-F4 in this form once a modifier is held (ESC[1;2P).
    {'P', kScanF1},
    {'Q', kScanF1 + 1},
    {'R', kScanF1 + 2},
    {'S', kScanF1 + 3},
    // rxvt marks Shift-arrows by a lower-case final letter.
    {'a', kScanUp},
    {'b', kScanDown},
    {'c', kScanRight},
    {'d', kScanLeft},
};

// SS3 sequences (ESC O letter): cursor keys and F1-F4 of terminals in
// application mode, and the keypad of a terminal that a previous program left
// in application keypad mode, whose keys then arrive as characters again.
constexpr KeyMapping kSs3Keys[] = {
    {'A', kScanUp},
    {'B', kScanDown},
    {'C', kScanRight},
    {'D', kScanLeft},
    {'H', kScanHome},
    {'F', kScanEnd},
    {'E', kScanKeypadCentre},
    {'P', kScanF1},
    {'Q', kScanF1 + 1},
    {'R', kScanF1 + 2},
    {'S', kScanF1 + 3},
    // rxvt sends Ctrl-arrows as ESC O with a lower-case letter.
    {'a', kScanUp},
    {'b', kScanDown},
    {'c', kScanRight},
    {'d', kScanLeft},
    // Keypad keys in application keypad mode; the digits come from
    // KeypadDigit.
    {'M', kEnter, true},
    {'j', '*', true},
    {'k', '+', true},
    {'m', '-', true},
    {'n', '.', true},
    {'o', '/', true},
};

// ESC [ number ~ : the VT220 editing and function keys. Both 1 and 7 are Home
// and both 4 and 8 End, because xterm, the linux console and rxvt number them
// differently. 11-15 are the F1-F5 of older xterm and rxvt; 16 and 22 were
// skipped by the VT220 between key groups.
struct NumberedKey {
  int number;
  std::uint8_t scan_code;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, kScanHome},     {2, kScanInsert},  {3, kScanDelete},  {4, kScanEnd},     {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome},    {8, kScanEnd},     {11, kScanF1},     {12, kScanF1 + 1},
    {13, kScanF1 + 2},  {14, kScanF1 + 3}, {15, kScanF1 + 4}, {17, kScanF1 + 5}, {18, kScanF1 + 6},
    {19, kScanF1 + 7},  {20, kScanF1 + 8}, {21, kScanF1 + 9}, {23, kScanF11},    {24, kScanF12},
};

bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// rxvt ends a numbered key with '$' when Shift is held, '^' with Ctrl and '@'
// with both, where xterm keeps '~' and adds a modifier parameter.
bool IsNumberedKeyEnd(std::uint8_t byte) {
  return byte == '~' || byte == '$' || byte == '^' || byte == '@';
}

// Private parameter strings (ESC[<..M mouse reports, ESC[?..c replies) come
// from terminal features this program never asks for; they are no keys.
bool HasPrivateMarker(const std::string& parameters) {
  return !parameters.empty() && parameters[0] >= '<' && parameters[0] <= '?';
}

// The first parameter, the key's number in ESC[3;5~; -1 when there is none.
int FirstParameter(const std::string& parameters) {
  int value = -1;
  for (char c : parameters) {
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
    if (value > 1000) return -1;
  }
  return value;
}

// Application keypad mode sends the digits 0-9 as ESC O p to ESC O y.
std::optional<std::uint8_t> KeypadDigit(std::uint8_t final_byte) {
  if (final_byte < 'p' || final_byte > 'y') return std::nullopt;
  return static_cast<std::uint8_t>('0' + (final_byte - 'p'));
}

template <std::size_t N>
const KeyMapping* FindMapping(const KeyMapping (&table)[N], std::uint8_t final_byte) {
  for (const KeyMapping& mapping : table) {
    if (static_cast<std::uint8_t>(mapping.final_byte) == final_byte) return &mapping;
  }
  return nullptr;
}

}  // namespace

void KeyDecoder::Add(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      AddInGround(byte);
      break;
    case State::kEscape:
      AddInEscape(byte);
      break;
    case State::kCsi:
    case State::kSs3:
      AddInSequence(byte);
      break;
    case State::kLinuxFunction:
      AddInLinuxFunction(byte);
      break;
  }
}

void KeyDecoder::Timeout() {
  if (state_ == State::kEscape) keys_.push_back(kEscape);
  // A sequence cut short is no key the program knows; its bytes are dropped
  // rather than shown as typed letters.
  state_ = State::kGround;
}

std::optional<std::uint8_t> KeyDecoder::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::kGround;
}

void KeyDecoder::AddInGround(std::uint8_t byte) {
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      break;
    // Terminals send 127 for the Backspace key and 8 for Ctrl-H; the PC's
    // Backspace is 8.
    case kDelete:
    case kBackspace:
      keys_.push_back(kBackspace);
      break;
    // Ctrl-Space and Ctrl-@ send a zero byte, which would read as the start
    // of a key without a character; the PC gives Ctrl-@ as scan code 3.
    case 0:
      EmitScanCode(kScanCtrlAt);
      break;
    default:
      keys_.push_back(byte);
      break;
  }
}

void KeyDecoder::AddInEscape(std::uint8_t byte) {
  parameters_.clear();
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == kEscape) {
    // Esc pressed twice, or Esc before a key whose sequence starts anew.
    keys_.push_back(kEscape);
  } else {
    // Esc followed by an ordinary key (Alt held on a meta-prefix terminal):
    // both keys count.
    keys_.push_back(kEscape);
    state_ = State::kGround;
    AddInGround(byte);
  }
}

void KeyDecoder::AddInSequence(std::uint8_t byte) {
  if (state_ == State::kCsi && parameters_.empty() && byte == '[') {
    // The linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
    state_ = State::kLinuxFunction;
  } else if (byte < 0x20 || byte >= 0x7F) {
    // A control or high byte cannot be part of a sequence: the sequence was
    // broken off, and the byte is a key of its own.
    state_ = State::kGround;
    AddInGround(byte);
  } else if (IsFinalByte(byte) || (state_ == State::kCsi && byte == '$')) {
    FinishSequence(byte);
  } else if (parameters_.size() <= kMaxParameterLength) {
    parameters_ += static_cast<char>(byte);
  }
}

void KeyDecoder::AddInLinuxFunction(std::uint8_t byte) {
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') {
    EmitScanCode(static_cast<std::uint8_t>(kScanF1 + (byte - 'A')));
  } else if (byte < 0x20 || byte >= 0x7F) {
    AddInGround(byte);
  }
}

void KeyDecoder::FinishSequence(std::uint8_t final_byte) {
  State kind = state_;
  state_ = State::kGround;
  if (parameters_.size() > kMaxParameterLength || HasPrivateMarker(parameters_)) return;
  if (kind == State::kCsi && IsNumberedKeyEnd(final_byte)) {
    int number = FirstParameter(parameters_);
    for (const NumberedKey& key : kNumberedKeys) {
      if (key.number == number) EmitScanCode(key.scan_code);
    }
    return;
  }
  std::optional<std::uint8_t> digit = kind == State::kSs3 ? KeypadDigit(final_byte) : std::nullopt;
  if (digit) {
    keys_.push_back(*digit);
    return;
  }
  const KeyMapping* mapping = kind == State::kCsi ? FindMapping(kCsiLetterKeys, final_byte)
                                                  : FindMapping(kSs3Keys, final_byte);
  if (mapping == nullptr) return;  // an unknown key: dropped whole
  if (mapping->is_character) {
    keys_.push_back(mapping->code);
  } else {
    EmitScanCode(mapping->code);
  }
}

void KeyDecoder::EmitScanCode(std::uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

}  // namespace solvarra::platform
