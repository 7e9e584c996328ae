// The console service: the screen model plus the platform's terminal. Every
// write is shown (rate-limited) and followed by a look at the break flag; every
// key read is preceded by a full frame and followed by the same look. A break
// writes "^C" and a line break at the cursor and ends the run; SIGTERM and
// SIGHUP end it without a message.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
#include "text/wait_observer.h"

namespace solvarra::console {

class Console : public text::WaitObserver {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Terminal& terminal() { return terminal_; }

  void SetWindow(int left, int top, int right, int bottom) {
    screen_.SetWindow(left, top, right, bottom);
  }
  void ClearWindow();
  void MoveCursor(int column, int row) { screen_.MoveCursor(column, row); }
  int CursorColumn() const { return screen_.CursorColumn(); }
  int CursorRow() const { return screen_.CursorRow(); }
  void SetTextColour(int colour) { screen_.SetTextColour(colour); }
  void SetBackground(int colour) { screen_.SetBackground(colour); }
  void HighVideo() { screen_.HighVideo(); }
  void NormalVideo() { screen_.NormalVideo(); }

  // Writes the text at the cursor in the current attribute.
  void Write(std::string_view text);
  // Writes the text, then a line break.
  void WriteLine(std::string_view text = {});
  // Writes each text with a line break, then shows the screen and looks for
  // an end once, as after the last of them.
  void WriteLines(std::span<const std::string_view> texts);

  // Waits for one key and returns its byte, unechoed. A key without a
  // character code gives 0, and its code at the next call.
  std::uint8_t ReadKey();

  // Acts on a break or signal that arrived; throws the run's end if one did.
  void CheckForEnd();
  // Whether a break or signal arrived that CheckForEnd would act on.
  bool EndRequested() {
    return terminal_.PendingEnd().kind != EndRequest::Kind::kNone && !past_point_of_no_return_;
  }
  // The new file stands in place: a break or signal from now on comes too
  // late to keep the earlier file, and ending on it would tell the user that
  // the earlier file was kept, so the run goes on to its normal end.
  void PassPointOfNoReturn() { past_point_of_no_return_ = true; }

  // A file is about to wait for its writer: the screen is shown in full, so
  // that the user sees where the run stands.
  void BeforeWait() override { terminal_.Present(screen_, FrameTiming::kNow); }
  // A wait on a file returned: the run ends there if it was asked to.
  void AfterWait() override { CheckForEnd(); }

 private:
  void Shown();

  Terminal& terminal_;
  Screen screen_;
  bool past_point_of_no_return_ = false;
};

}  // namespace solvarra::console
