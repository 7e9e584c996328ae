#include "console/line_input.h"

#include "console/control_keys.h"

namespace solvarra::console {

namespace {

// The line being edited: its length within the recall buffer.
class LineEditor {
 public:
  LineEditor(Console& console, LineRecall& recall) : console_(console), recall_(recall) {}

  void Append(char c) {
    if (length_ >= kLineInputCapacity) {
      cut_ = true;
      console_.Write("\a");  // rung with the next frame
      return;
    }
    recall_.characters[length_++] = c;
    if (length_ > recall_.extent) recall_.extent = length_;
    console_.Write(std::string_view(&c, 1));
  }
  void RecallOne() {
    if (length_ < recall_.extent) Append(recall_.characters[length_]);
  }
  void RecallRest() {
    while (length_ < recall_.extent) Append(recall_.characters[length_]);
  }
  void EraseLast() {
    if (length_ == 0) return;
    --length_;
    EraseEchoedCharacter();
    // Nothing is left of the line that lost keys.
    if (length_ == 0) cut_ = false;
  }
  void EraseAll() {
    while (length_ > 0) EraseLast();
  }
  ConsoleLine Finish() {
    console_.WriteLine();
    recall_.extent = length_;
    return {std::string(recall_.characters.data(), length_), cut_};
  }

 private:
  // Steps back over the echoed character, also across a wrap to the line
  // above, and blanks it.
  void EraseEchoedCharacter() {
    Screen& screen = console_.screen();
    const WindowRect& window = screen.Window();
    int column = console_.CursorColumn();
    int row = console_.CursorRow();
    if (column > 1) {
      --column;
    } else if (row > 1) {
      column = window.right - window.left + 1;
      --row;
    } else {
      return;
    }
    console_.MoveCursor(column, row);
    screen.BlankCursorCell();
    console_.Write({});  // shows the change and looks for a break, as any write
  }

  Console& console_;
  LineRecall& recall_;
  std::size_t length_ = 0;
  bool cut_ = false;
};

}  // namespace

ConsoleLine ReadConsoleLine(Console& console, LineRecall& recall) {
  LineEditor editor(console, recall);
  for (;;) {
    std::uint8_t key = console.ReadKey();
    switch (key) {
      case kEnter:
        return editor.Finish();
      case kBackspace:
      case kCtrlS:
        editor.EraseLast();
        break;
      case kEscape:
      case kCtrlA:
        editor.EraseAll();
        break;
      case kCtrlD:
        editor.RecallOne();
        break;
      case kCtrlF:
        editor.RecallRest();
        break;
      case kExtendedKey:
        console.ReadKey();
        break;  // drop the key's code too
      default:
        if (key >= 32) editor.Append(static_cast<char>(key));
        break;
    }
  }
}

}  // namespace solvarra::console
